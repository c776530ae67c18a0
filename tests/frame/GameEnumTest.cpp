// The enumeration helpers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/RQ_Game_Enum.h"
#include "frame/RQ_Settings.h"

namespace {

using H = RQ_Settings::HardLevel;

// Checks the conversions between HardLevel values and their names. ToEnum returns its second
// argument when no name matches exactly: "1" gives Easy, although Normal stands at position 1.
TEST(GameEnumTest, ToEnumIsExactAndParseIgnoresCase) {
    EXPECT_EQ(RQ_Game_Enum::ToEnum("normal", H::Easy), H::Easy);
    EXPECT_EQ(RQ_Game_Enum::ToEnum("Normal", H::Easy), H::Normal);
    EXPECT_EQ(RQ_Game_Enum::ToEnum("", H::Hard), H::Hard);
    EXPECT_EQ(RQ_Game_Enum::ToEnum("1", H::Easy), H::Easy);  // names only, never numbers
    EXPECT_EQ(RQ_Game_Enum::Parse<H>("normal"), H::Normal);
    EXPECT_EQ(RQ_Game_Enum::Parse<H>("HARD"), H::Hard);
    // Parse takes no fallback value, so an unknown name has to throw.
    EXPECT_THROW(RQ_Game_Enum::Parse<H>("medium"), std::invalid_argument);
    EXPECT_EQ(RQ_Game_Enum::GetStringValues<H>(), (std::vector<std::string>{"Easy", "Normal", "Hard"}));
    EXPECT_EQ(RQ_Game_Enum::GetValues<H>(), (std::vector<H>{H::Easy, H::Normal, H::Hard}));
}

}  // namespace
