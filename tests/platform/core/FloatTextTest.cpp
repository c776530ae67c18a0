/*
 * Checks the text form of floats, integers and float lists by writing values, reading them back
 * and comparing both the text and the result. The float round trip is judged by bits, while tables
 * of exact strings pin the format itself. Refused texts are tried on outputs preset to a marker
 * value, which must still be there afterwards. One test runs under a global locale with a decimal
 * comma, and another needs the logger's once-only state reset before it formats anything.
 */
#include "platform/core/FloatText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "support/CommaLocale.h"
#include "support/TempDir.h"

namespace eng {
namespace {

// Compares bytes because == calls 0 and -0 equal, which would hide a lost minus sign.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FloatText, WritesShortestFormThatReadsBack) {
    // Floats are two apart from 2^24 upwards, so the neighbours of 16777216 are where one digit
    // too few would read back as another value.
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            -2.25f,
                            0.1f,
                            -0.1f,
                            1e-7f,
                            -3.0e-5f,
                            123.456f,
                            3.14159265f,
                            16777216.0f,
                            16777217.0f,  // not representable: the float next to 2^24
                            16777218.0f,
                            std::nextafter(16777216.0f, 0.0f),
                            std::nextafter(16777216.0f, 1e9f),
                            1e20f,
                            -7.5e30f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::nextafter(1.0f, 2.0f)};
    for (float v : values) {
        const std::string text = FormatFloat(v);
        // Starts from a value not in the table, so a parse that returned true without storing
        // anything would show up.
        float back = 12345.0f;
        ASSERT_TRUE(ParseFloat(text, back)) << text;
        EXPECT_TRUE(SameBits(v, back)) << text << " read back as " << back;
        // Never padded: a fraction does not end in a zero or a bare point.
        const std::string mantissa = text.substr(0, text.find('e'));
        // The check needs a point to be present: a whole number such as "100" may rightly end in a
        // zero.
        if (mantissa.find('.') != std::string::npos) {
            EXPECT_NE(mantissa.back(), '0') << text;
            EXPECT_NE(mantissa.back(), '.') << text;
        }
        // The longest case is a sign, nine digits, a point and a four-character exponent:
        // "-1.17549435e-38" is 1 + 9 + 1 + 4 = 15.
        EXPECT_LE(text.size(), 15u) << text;
    }
}

// Infinities and NaN are never written: the text would not read back, and one such value in a
// save would make every later load fail. The fallback is written instead (0 without one, or
// when it is not finite either), and a warning says so once per run.
TEST(FloatText, NonFiniteValuesAreWrittenAsTheFallbackAndReadBack) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The warning is given once per run, so an earlier test could have used it up. The reset and
    // the capture must both come before the table below, whose initialisers do the formatting.
    Log::ResetOnce();
    LogCapture log;
    struct Case {
        std::string text;
        const char* expected;
    } const cases[] = {{FormatFloat(inf), "0"},           {FormatFloat(-inf), "0"},
                       {FormatFloat(nan), "0"},           {FormatFloat(nan, 42), "42"},
                       {FormatFloat(-inf, -1.5f), "-1.5"}, {FormatFloat(inf, nan), "0"},
                       {FormatFloats({1, nan, 3}), "1 0 3"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        std::vector<float> back;
        EXPECT_TRUE(ParseFloats(c.text, back)) << c.text;
    }
    // A finite value ignores the fallback.
    EXPECT_EQ(FormatFloat(2.5f, 42), "2.5");
    int warnings = 0;
    // Each match adds 1. Seven non-finite values were formatted above, yet one warning is
    // expected, and the count by level shows that no differently worded warning came with it.
    for (const LogEntry& e : log.Entries()) warnings += e.text.find("not a finite number") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// Pins the exact characters, including the sign of zero and an exponent of at least two digits.
// The literal 16777217 is already rounded to 16777216 before FormatFloat receives it.
TEST(FloatText, ExactForms) {
    struct Case {
        float v;
        const char* text;
    } const cases[] = {{1.0f, "1"},           {0.5f, "0.5"},   {-2.25f, "-2.25"}, {0.1f, "0.1"},
                       {100.0f, "100"},       {0.0f, "0"},     {-0.0f, "-0"},     {16777216.0f, "16777216"},
                       {16777217.0f, "16777216"}, {1e20f, "1e+20"}, {1e-7f, "1e-07"}};
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.v), c.text);
    EXPECT_EQ(FormatFloats({1.0f, 2.0f, 3.0f}), "1 2 3");
    EXPECT_EQ(FormatFloats({1.0f, 0.0f, 0.0f, 1.0f}), "1 0 0 1");
    EXPECT_EQ(FormatFloats({}), "");
    const float v[] = {0.5f, -1.0f};
    EXPECT_EQ(FormatFloats(v, 2), "0.5 -1");
}

TEST(FloatText, UnaffectedByGlobalLocale) {
    test::CommaLocale locale;
    // Without an installed comma locale the checks would pass without proving anything, so the
    // test is skipped instead.
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(FormatFloat(0.5f), "0.5");
    EXPECT_EQ(FormatFloat(-1234.5f), "-1234.5");
    EXPECT_EQ(FormatFloats({1.5f, 2.0f, 3.25f}), "1.5 2 3.25");
    // A locale may also group digits; 1234567 must come out with no separators.
    EXPECT_EQ(FormatInt(1234567), "1234567");
    float f = 0;
    EXPECT_TRUE(ParseFloat("2.5", f));
    EXPECT_EQ(f, 2.5f);
    // The comma is accepted as a decimal mark whatever the locale; the parsing test below checks
    // the same without one.
    EXPECT_TRUE(ParseFloat("0,25", f));
    EXPECT_EQ(f, 0.25f);
}

// Blanks are allowed around the number, not inside it. The last entry, 1e-45, lies below the
// smallest denormal (about 1.4e-45) and rounds to it instead of becoming zero.
TEST(FloatText, ParsesSpacesSignsExponentsAndDecimalComma) {
    struct Case {
        const char* text;
        float v;
    } const cases[] = {{"1", 1.0f},        {" 1.5 ", 1.5f},   {"\t7\n", 7.0f},      {"+2", 2.0f},
                       {"-3e2", -300.0f},  {"1E-3", 1e-3f},   {"2.5e+1", 25.0f},    {"0,5", 0.5f},
                       {" -0,25 ", -0.25f}, {"1,5e3", 1500.0f}, {".5", 0.5f},        {"+,5", 0.5f},
                       {"1e-45", std::numeric_limits<float>::denorm_min()}};
    for (const Case& c : cases) {
        float out = 0;
        EXPECT_TRUE(ParseFloat(c.text, out)) << c.text;
        EXPECT_EQ(out, c.v) << c.text;
    }
}

// Covers a second decimal mark, a doubled sign, an exponent without digits, hexadecimal, the words
// for non-finite values, and 1e39, which is beyond the largest float (about 3.4e38).
TEST(FloatText, RejectsGarbageAndLeavesOutputUntouched) {
    for (const char* text : {"", "   ", "abc", "1.5x", "x1", "1 2", "1,5,5", "1.5,5", ",", ".", "-", "+",
                             "+-1", "--1", "++1", "- 1", "0x10", "1e", "inf", "-inf", "nan", "NaN",
                             "infinity", "1e39", "-1e39"}) {
        float out = 42.0f;
        EXPECT_FALSE(ParseFloat(text, out)) << text;
        EXPECT_EQ(out, 42.0f) << text;
    }
}

TEST(FloatText, Integers) {
    EXPECT_EQ(FormatInt(0), "0");
    EXPECT_EQ(FormatInt(-42), "-42");
    // The magnitude of this value does not fit in a long long, so a formatter that negated first
    // would overflow.
    EXPECT_EQ(FormatInt(std::numeric_limits<long long>::min()), "-9223372036854775808");

    struct Case {
        const char* text;
        int v;
    } const ok[] = {{"42", 42}, {" -7 ", -7}, {"+3", 3}, {"007", 7},
                    {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const Case& c : ok) {
        int out = 0;
        EXPECT_TRUE(ParseInt(c.text, out)) << c.text;
        EXPECT_EQ(out, c.v) << c.text;
    }
    // Includes the first value past each end of int, and forms that are valid for floats but not
    // for integers.
    for (const char* text : {"", " ", "2147483648", "-2147483649", "99999999999", "1.5", "1,0", "1e3", "x",
                             "1 2", "+-1", "-", "0x1"}) {
        int out = 9;
        EXPECT_FALSE(ParseInt(text, out)) << text;
        EXPECT_EQ(out, 9) << text;
    }
}

TEST(FloatText, ParsesFloatLists) {
    float v[3] = {};
    ASSERT_TRUE(ParseFloats("1 2 3", v, 3));
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    ASSERT_TRUE(ParseFloats("  -0,5\t2e1\n 0.25 ", v, 3));
    EXPECT_EQ(v[0], -0.5f);
    EXPECT_EQ(v[1], 20.0f);
    EXPECT_EQ(v[2], 0.25f);

    // The fixed-size form needs exactly three numbers and writes none of them on failure. "1  2
    // inf" goes wrong at the third, so w[0] would already be 1 if results were stored as they were
    // read.
    for (const char* text : {"1 2", "1 2 3 4", "1 x 3", "", "1  2 inf"}) {
        float w[3] = {7, 7, 7};
        EXPECT_FALSE(ParseFloats(text, w, 3)) << text;
        EXPECT_EQ(w[0], 7.0f) << text;
        EXPECT_EQ(w[2], 7.0f) << text;
    }

    std::vector<float> list = {9.0f};
    // The vector form replaces the old contents: the 9 is gone afterwards.
    ASSERT_TRUE(ParseFloats(FormatFloats({0.1f, -16777216.0f, 1e-7f, 5.0f}), list));
    EXPECT_EQ(list, (std::vector<float>{0.1f, -16777216.0f, 1e-7f, 5.0f}));
    EXPECT_FALSE(ParseFloats("1 2 three", list));
    EXPECT_EQ(list.size(), 4u);
    // Blank text is a valid empty list here, while the form with a count of three refuses it.
    ASSERT_TRUE(ParseFloats("  ", list));
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace eng
