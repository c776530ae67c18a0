// The executable's options and whole headless runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Runner.h"
#include "support/TempDir.h"

using quorvane::Options;
using quorvane::ParseOptions;

namespace {

// A good command line must leave the error text empty; each bad one is judged by that text alone.
TEST(RunnerTest, ParsesOptionsAndRejectsBadOnes) {
    Options o = ParseOptions({"--headless", "--frames", "120", "--dt", "0.02", "--scene", "TestTrack", "--seed",
                              "7", "--data-dir", "/tmp/x", "--dev"});
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.dev);
    EXPECT_EQ(o.frames, 120);
    EXPECT_FLOAT_EQ(o.dt, 0.02f);
    EXPECT_EQ(o.scene, "TestTrack");
    // Reading the seed through the star relies on it being set, which the seed option above does.
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    struct Bad {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Bad& b : {Bad{{"--frames"}, "--frames needs a value"}, Bad{{"--frames", "-3"}, "--frames needs"},
                         Bad{{"--dt", "0"}, "--dt needs"}, Bad{{"--dt", "abc"}, "--dt needs"},
                         Bad{{"--bogus"}, "unknown option --bogus"}}) {
        // Only a part of the message is looked for, so its remaining words may change freely.
        Options bad = ParseOptions(b.args);
        EXPECT_NE(bad.error.find(b.error), std::string::npos) << bad.error;
    }
}

TEST(RunnerTest, TheSameHeadlessRunTwiceGivesTheSameResult) {
    const eng::test::TempDir dir("quorvane-runner-test");
    Options o = ParseOptions({"--headless", "--frames", "90", "--seed", "3", "--data-dir", dir.str()});
    // Both runs use the same options and data folder, so the second starts with whatever the first
    // left there and must still print the same text.
    quorvane::RunSummary a = quorvane::Run(o);
    quorvane::RunSummary b = quorvane::Run(o);
    EXPECT_EQ(a.frames, 90);
    // No step length is given here, so this also fixes the default: 90 frames in 1.5 s is 1/60 s
    // each.
    EXPECT_NEAR(a.gameSeconds, 1.5, 1e-4);
    EXPECT_EQ(a.fixedSteps, 90);
    EXPECT_GT(a.objects, 0u);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(a.errors, 0);
}

}  // namespace
