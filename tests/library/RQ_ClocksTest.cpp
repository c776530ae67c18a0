// The game's clocks and build-wide constants.
#include <gtest/gtest.h>

#include "library/RQ_Consts.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/App.h"
#include "platform/core/Time.h"
#include "support/TestWorld.h"

TEST(RQ_Zelqa_Time, PausedGameClockStandsStillWhileRealClockRuns) {
    eng::test::TestWorld tw;
    tw.Step(10);
    eng::Time::SetScale(0);
    float g0 = RQ_Zelqa_Time::Game(), m0 = RQ_Zelqa_Time::Ms();
    tw.Step(30);  // half a second of frames
    EXPECT_EQ(RQ_Zelqa_Time::Game(), g0);
    EXPECT_NEAR(RQ_Zelqa_Time::Ms() - m0, 500.0f, 0.5f);
    EXPECT_EQ(RQ_Zelqa_Time::Total(), RQ_Zelqa_Time::Ms());
    eng::Time::SetScale(1);
    tw.Step(6);
    EXPECT_NEAR(RQ_Zelqa_Time::Game() - g0, 100.0f, 0.5f);
    EXPECT_FLOAT_EQ(RQ_Zelqa_Time::Game(), eng::Time::Game() * 1000.0f);
}

TEST(RQ_Zelqa_Time, MsFollowsTheMonotonicEngineClockNotTheWallClock) {
    // The manual real clock moves only when frames run: Ms must not move without it, whatever the
    // host's wall clock does meanwhile.
    eng::test::TestWorld tw;
    tw.Step(1);
    float m0 = RQ_Zelqa_Time::Ms();
    EXPECT_EQ(RQ_Zelqa_Time::Ms(), m0);
    tw.engine().manualClock()->Advance(2.5);
    EXPECT_NEAR(RQ_Zelqa_Time::Ms() - m0, 2500.0f, 0.01f);
}

TEST(RQ_Zelqa_Time, LatchHoldsOneValueBetweenLatchPoints) {
    eng::test::TestWorld tw;
    tw.Step(3);
    RQ_Zelqa_Time::LatchFrame();
    float latched = RQ_Zelqa_Time::GameThisFrame;
    uint32_t frame = RQ_Zelqa_Time::curFrameID;
    EXPECT_EQ(latched, RQ_Zelqa_Time::Game());
    tw.Step(4);
    EXPECT_NE(RQ_Zelqa_Time::Game(), latched);
    EXPECT_EQ(RQ_Zelqa_Time::GameThisFrame, latched);
    EXPECT_EQ(RQ_Zelqa_Time::curFrameID, frame);

    RQ_Zelqa_Time::LatchStep();  // a physics step latches but does not count a frame
    EXPECT_EQ(RQ_Zelqa_Time::GameThisFrame, RQ_Zelqa_Time::Game());
    EXPECT_EQ(RQ_Zelqa_Time::curFrameID, frame);
    RQ_Zelqa_Time::LatchFrame();
    EXPECT_EQ(RQ_Zelqa_Time::curFrameID, frame + 1);
}

// The setters accept a value and drop it: afterwards every clock still reads the engine's own
// time, now and as frames run on (a setter that kept an offset, a latch or a value shows here).
TEST(RQ_Zelqa_Time, SettersChangeNothing) {
    eng::test::TestWorld tw;
    tw.Step(2);
    const float m0 = RQ_Zelqa_Time::Ms();  // the first use latches the game clock once
    const float latched = RQ_Zelqa_Time::GameThisFrame;
    RQ_Zelqa_Time::SetGame(12345);
    RQ_Zelqa_Time::SetMs(-5);
    RQ_Zelqa_Time::SetTotal(1e9f);
    RQ_Consts::SetfixedDeltaTimeAlphaOf60(7);
    for (int frames = 0; frames < 3; ++frames) {
        EXPECT_FLOAT_EQ(RQ_Zelqa_Time::Game(), float(eng::Time::GameD() * 1000.0)) << frames;
        EXPECT_NEAR(RQ_Zelqa_Time::Ms() - m0, frames * 1000.0f / 60.0f, 0.01f) << frames;
        EXPECT_EQ(RQ_Zelqa_Time::Total(), RQ_Zelqa_Time::Ms()) << frames;
        EXPECT_EQ(RQ_Consts::fixedDeltaTimeAlphaOf60(), 1.0f) << frames;
        if (frames == 0) {
            EXPECT_EQ(RQ_Zelqa_Time::GameThisFrame, latched);
        }
        tw.Step(1);
    }
    EXPECT_GT(RQ_Zelqa_Time::Game(), 0.0f);
    EXPECT_LT(RQ_Zelqa_Time::Game(), 1000.0f);  // 5 frames in, nowhere near the value set
}

TEST(RQ_Consts, AlphaOf60FollowsThePhysicsStep) {
    {
        eng::test::TestWorld tw;
        EXPECT_EQ(RQ_Consts::fixedDeltaTimeAlphaOf60(), 1.0f);  // exactly
    }
    auto cfg = eng::test::TestWorld::HeadlessConfig();
    cfg.fixedStep = 1.0f / 120.0f;
    eng::test::TestWorld tw(false, cfg);
    EXPECT_FLOAT_EQ(RQ_Consts::fixedDeltaTimeAlphaOf60(), 0.5f);
}

TEST(RQ_Consts, HiddenAccessOnlyInDevelopmentBuilds) {
    bool was = eng::App::IsDevelopmentBuild();
    eng::App::SetDevelopmentBuild(false);
    EXPECT_FALSE(RQ_Consts::accesToHidden());
    eng::App::SetDevelopmentBuild(true);
    EXPECT_TRUE(RQ_Consts::accesToHidden());
    eng::App::SetDevelopmentBuild(was);
}
