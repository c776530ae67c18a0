// The racing speed logic: throttle, brake and hand brake from the free distance, its smoothing,
// the call cadence, and the waiting rule for bots far ahead of the players.
#include <gtest/gtest.h>

#include "ai/RaceSupport.h"
#include "library/RQ_Zelqa_Time.h"

using race_test::Racer;
using race_test::SetPose;
using race_test::Track;
using Type = RQ_InputControl::Type;

// The tests drive RQ_AI_Car_CalcSpeed directly: each builds its own Track and Racer, writes the
// look-ahead, detector or driver fields the logic reads, calls one method and checks the fields or
// value that come out. Calling the methods by hand keeps the call cadence out of the results, so
// only the cadence test goes through Step(). Game time matters only to the brake muting, and is
// advanced there with tw.Step.
TEST(RQ_AI_Car_CalcSpeed, ThrottleAndBrakeFromTheFreeDistance) {
    struct Case {
        const char* name;
        float free;   // metres
        float speed;  // m/s forward
        float toUp;
        float target, up, brake;
        bool hand;
    };
    // In each row the target is 0.65 * free * toUp: 40 m gives 26, and with toUp at 0.04 it gives
    // 1.04. Throttle follows the shortfall, so 19.5 - 19 gives 0.5. The brake follows a tenth of
    // the excess, so 20 - 13 gives 0.7, held between 0.4 and 1.
    const Case cases[] = {
        {"40 m at 20 m/s", 40, 20, 1, 26, 1, 0, false},
        {"20 m at 20 m/s: the first braking decision stands", 20, 20, 1, 13, 0, 0.7f, false},
        {"30 m at 13 m/s", 30, 13, 1, 19.5f, 1, 0, false},
        {"30 m at 19 m/s", 30, 19, 1, 19.5f, 0.5f, 0, false},
        {"25 m at 16 m/s: a small excess still brakes at 0.4", 25, 16.5f, 1, 16.25f, 0, 0.4f, false},
        {"far too fast: full brake", 10, 40, 1, 6.5f, 0, 1, false},
        {"a car right ahead: hand brake, small brake dropped", 40, 5, 0.04f, 1.04f, 0, 0, true},
        {"a car right ahead at speed: hand brake and the brake", 40, 30, 0.04f, 1.04f, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The smoothed distance and the time of the first braking decision live on between steps,
        // so each case needs a new racer.
        Track t;
        Racer r = t.Add(Type::Ai, 100);
        t.tw.Step(1);
        SetPose(r.car, t.At(100), t.YawAt(100), c.speed);
        r.look()->dist_to_max_speed = c.free;
        r.detect()->to_up = c.toUp;
        RQ_AI_Car_CalcSpeed* s = r.speed();
        s->need_player_wait = false;
        s->SpeedStep();
        EXPECT_NEAR(s->need_speed, c.target, 1e-4f);
        EXPECT_NEAR(s->up, c.up, 1e-4f);
        EXPECT_NEAR(s->val_break, c.brake, 1e-4f);
        EXPECT_EQ(s->is_hand_break, c.hand);
    }
}

TEST(RQ_AI_Car_CalcSpeed, OnlyBrakingIn300msAfterTheFirstDecisionIsMuted) {
    Track t;
    Racer r = t.Add(Type::Ai, 100);
    SetPose(r.car, t.At(100), t.YawAt(100), 20);
    RQ_AI_Car_CalcSpeed* s = r.speed();
    s->need_player_wait = false;
    auto brake = [&] {
        r.look()->dist_to_max_speed = 20;
        // Pins the smoothed distance too, so each call sees the same 7 m/s excess over the 13 m/s
        // target and only the elapsed time can change the brake.
        s->last_dist = 20;
        s->SpeedStep();
        return s->val_break;
    };
    t.tw.Step(1);
    EXPECT_NEAR(brake(), 0.7f, 1e-5f);
    t.tw.Step(6);  // 100 ms later
    EXPECT_EQ(brake(), 0);
    t.tw.Step(18);  // 400 ms after the first decision
    EXPECT_NEAR(brake(), 0.7f, 1e-5f);
    t.tw.Step(600);  // never reset: later decisions brake at once
    EXPECT_NEAR(brake(), 0.7f, 1e-5f);
}

TEST(RQ_AI_Car_CalcSpeed, TheFreeDistanceFallsBy3mPerStepAndRisesAtOnce) {
    Track t;
    Racer r = t.Add(Type::Ai, 100);
    RQ_AI_Car_CalcSpeed* s = r.speed();
    r.look()->dist_to_max_speed = 60;
    EXPECT_EQ(s->GetDist(), 60);
    r.look()->dist_to_max_speed = 10;
    for (float expect : {57.0f, 54.0f, 51.0f}) EXPECT_EQ(s->GetDist(), expect);
    // Still below the original 60 but above the held 51, so it counts as a rise and is taken
    // whole.
    r.look()->dist_to_max_speed = 52.5f;
    EXPECT_EQ(s->GetDist(), 52.5f);
}

TEST(RQ_AI_Car_CalcSpeed, TheStepsRunOnTheirCallCounters) {
    Track t;
    Racer r = t.Add(Type::Ai, 100);
    RQ_AI_Car_CalcSpeed* s = r.speed();
    std::vector<int> speedSteps, waitSteps;
    s->need_speed = -1;
    for (int call = 1; call <= 44; ++call) {
        // -1 marks a field as untouched; a different value after Step() shows that this call ran
        // the step that writes it.
        s->need_speed = -1;
        s->wait_car_by_dist = -1;
        s->Step();
        if (s->need_speed != -1) speedSteps.push_back(call);
        if (s->wait_car_by_dist != -1) waitSteps.push_back(call);
    }
    // Every sixth call from the fourth, while the waiting step below runs every 21st from the
    // first.
    EXPECT_EQ(speedSteps, (std::vector<int>{4, 10, 16, 22, 28, 34, 40}));
    EXPECT_EQ(waitSteps, (std::vector<int>{1, 22, 43}));
}

TEST(RQ_AI_Car_CalcSpeed, ABotFarAheadWaitsForThePlayers) {
    struct Case {
        const char* name;
        float lead;         // metres of progress ahead of the leading player
        bool playerClose;   // a player's car within 83 m
        float factor;
    };
    // The factor falls from 1 at 83 m to 0.2 at 383 m: for 380 m it is 0.2 + 0.8 * (1 - 297 / 300)
    // = 0.208. Beyond that it stays at 0.2.
    const Case cases[] = {
        {"380 m ahead", 380, false, 0.208f},
        {"600 m ahead", 600, false, 0.2f},
        {"83 m ahead", 83, false, 1},
        {"200 m ahead", 200, false, 0.2f + 0.8f * (1 - 117.0f / 300)},
        {"380 m ahead with a player close by", 380, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        Racer bot = t.Add(Type::Ai, 100);
        Racer player = t.Add(Type::User, 90, false, "Player");
        // The player starts only 10 m behind the bot, which counts as close, so the other cases
        // move the car away. The lead comes from the progress fields alone.
        if (!c.playerClose) SetPose(player.car, {0, 300}, 0);
        RQ_Race::complite_player = 1000;
        bot.driver->complite = 1000 + c.lead;
        EXPECT_NEAR(bot.speed()->GetValueWaitCarByDist(*bot.driver), c.factor, 1e-4f);
    }
}

TEST(RQ_AI_Car_CalcSpeed, ABotFarBehindTheLeadingPlayerHoldsFire) {
    struct Case {
        float behind;
        bool armed;
        bool far;
    };
    // The limit lies between 36 and 37 m, and an unarmed bot is not marked far even at 44 m.
    for (const Case c : {Case{44, true, true}, Case{44, false, false}, Case{36, true, false}, Case{37, true, true}}) {
        SCOPED_TRACE(c.behind);
        Track t;
        Racer bot = t.Add(Type::Ai, 100);
        RQ_Race::complite_player = 500;
        bot.driver->complite = 500 - c.behind;
        bot.driver->can_auto_resp = c.armed;
        bot.speed()->CaclFakeSpeed(*bot.driver);
        EXPECT_EQ(bot.driver->is_real_far, c.far);
    }
}
