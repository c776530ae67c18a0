// A changed setting survives a restart of the game over the same save folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Runner.h"
#include "frame/RQ_Settings.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/prefs/Prefs.h"
#include "support/TempDir.h"

namespace {

TEST(SettingsRestartTest, AChangedValueSurvivesARestart) {
    const eng::test::TempDir dir("quorvane-settings-restart");
    quorvane::Options o = quorvane::ParseOptions({"--headless", "--frames", "5", "--data-dir", dir.str()});

    quorvane::Run(o);
    ASSERT_NE(RQ_SettingsValues::me, nullptr);  // the main scene made the settings
    EXPECT_EQ(RQ_SettingsValues::me->sound->music->val, 100);

    // A menu change between the runs: the value is set and the tree saved.
    ASSERT_TRUE(eng::Prefs::Open(eng::Prefs::FileIn(dir.str())));
    EXPECT_FALSE(eng::Prefs::HasKey("Settings"));  // a fresh run saves nothing by itself
    RQ_SettingsValues::me->sound->music->SetValue("35");
    RQ_SettingsValues::me->user->hardLevel->SetValue("Hard");
    RQ_SettingsValues::me->Save();
    eng::Prefs::Close();
    RQ_Settings::hardLevel = RQ_Settings::HardLevel::Normal;

    quorvane::RunSummary second = quorvane::Run(o);
    EXPECT_EQ(second.errors, 0);
    EXPECT_EQ(RQ_SettingsValues::me->sound->music->val, 35);
    EXPECT_EQ(RQ_SettingsValues::me->user->hardLevel->GetValue(), "Hard");
    EXPECT_EQ(RQ_Settings::hardLevel, RQ_Settings::HardLevel::Hard);
    RQ_Settings::hardLevel = RQ_Settings::HardLevel::Normal;
}

}  // namespace
