// The AI slot and the racing driver: drivers in the slot, progress and laps, the finish, stuck and
// lost bots, the back-to-race countdown and the race order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/RQ_AI_Car_Traffic.h"
#include "ai/RQ_AI_Human_Traffic.h"
#include "ai/RQ_RaceUI.h"
#include "ai/RaceSupport.h"
#include "characters/RQ_PlayerControl.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "vehicles/RQ_CarRespaum.h"

using race_test::Racer;
using race_test::SetPose;
using race_test::Track;
using Type = RQ_InputControl::Type;
using eng::Vec2;

namespace {

// Drives the racer along the route from d0 to d1 (either way) in steps, measuring at each.
void Drive(Track& t, const Racer& r, float d0, float d1, float step = 5) {
    const float s = d1 >= d0 ? step : -step;
    for (float d = d0; s > 0 ? d <= d1 : d >= d1; d += s) {
        SetPose(r.car, t.At(d), t.YawAt(d) + (s > 0 ? 0.0f : 180.0f));
        r.Measure();
    }
}

// The race HUD from content, shown for the racer's input.
RQ_RaceUI* Hud(Track& t, const Racer& r) {
    eng::SceneObject* tmpl = eng::Content::Template(t.tw.world(), "RaceHUD");
    if (!tmpl) return nullptr;
    RQ_RaceUI* hud = t.tw.world().Clone(tmpl)->GetComponent<RQ_RaceUI>();
    hud->Init(r.input);
    r.input->ui.race = hud;
    return hud;
}

}  // namespace

TEST(RQ_AI, TheSlotHoldsOneDriverAtATime) {
    Track t;
    Racer r = t.Add(Type::Ai, 10);
    RQ_AI* slot = r.input->ai.get();
    ASSERT_TRUE(slot->isAiRacing());
    // The racing driver brings its look-ahead (with ray fan and neighbour detector) and speed logic.
    EXPECT_TRUE(r.look() && r.speed() && r.look()->ray_trace && r.detect());
    EXPECT_EQ(slot->InitAIRace(), r.driver);
    EXPECT_EQ(slot->GetTrassa(), t.route);

    RQ_AI_Car_Traffic* traffic = slot->InitAiCarTraffic();
    EXPECT_TRUE(traffic && slot->isCarTraffic());
    EXPECT_FALSE(slot->isAiRacing());
    EXPECT_EQ(slot->GetTrassa(), nullptr);
    t.tw.Step(1);
    // The driver went with its look-ahead, speed logic, ray fan and detector.
    EXPECT_EQ(r.input->object()->GetComponent<RQ_AI_Racing>(), nullptr);
    EXPECT_EQ(r.input->object()->GetComponent<RQ_AI_Car_CalcMoveTo>(), nullptr);
    EXPECT_EQ(r.input->object()->GetComponent<RQ_AI_Car_CalcSpeed>(), nullptr);
    EXPECT_EQ(r.input->object()->GetComponent<RQ_AI_RayTrace>(), nullptr);
    EXPECT_EQ(r.input->object()->GetComponent<RQ_AI_CollisionWithControls>(), nullptr);

    // A traffic driver whose input is handed a person becomes a pedestrian driver; with no control
    // at all the slot empties; a car keeps it as it is.
    r.input->SetCurrent(r.car);
    EXPECT_TRUE(slot->isCarTraffic());
    RQ_PlayerControl* person = t.tw.world().CreateObject("Person")->AddComponent<RQ_PlayerControl>();
    r.input->SetCurrent(person);
    EXPECT_TRUE(slot->isHumanTraffic());
    EXPECT_FALSE(slot->isCarTraffic());
    EXPECT_EQ(slot->InitAiHumanTraffic(), slot->GetAiHumanTraffic());
    slot->InitAiCarTraffic();
    r.input->SetCurrent(nullptr);
    EXPECT_TRUE(slot->isEmpty());
    slot->InitAIRace();
    slot->DeInitAll();
    EXPECT_TRUE(slot->isEmpty());
}

TEST(RQ_AI_Racing, ALapCountsOnlyAfterBothMarksAndTheLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> legs;  // driven from .first to .second
        int laps;
    };
    const Case cases[] = {
        {"one lap from just past the line", {{10, 495}}, 0},
        {"one lap over the line", {{10, 505}}, 1},
        {"from behind the line: the first crossing starts the lap", {{-20, 10}, {10, 505}}, 1},
        {"from behind the line, not yet round", {{-20, 480}}, 0},
        {"back and forth over the line", {{10, 30}, {30, -15}, {-15, 30}}, 0},
        {"two laps", {{10, 1005}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        Racer r = t.Add(Type::Ai, c.legs.front().first);
        for (auto [a, b] : c.legs) Drive(t, r, a, b);
        EXPECT_EQ(r.driver->lap_complite, c.laps);
        EXPECT_FALSE(r.driver->is_finish);
    }
}

TEST(RQ_AI_Racing, ProgressMarksAndArming) {
    Track t;
    Racer r = t.Add(Type::Ai, -20);
    Drive(t, r, -20, -10);
    // Behind the line the progress reads near the lap length and sets nothing.
    EXPECT_NEAR(r.driver->complite, 490, 0.5f);
    EXPECT_FALSE(r.driver->is_complite_1_3 || r.driver->is_complite_2_3 || r.driver->can_auto_resp);
    Drive(t, r, -10, 10);
    EXPECT_NEAR(r.driver->complite, 10, 0.5f);
    EXPECT_TRUE(r.driver->can_auto_resp);
    Drive(t, r, 10, 200);
    EXPECT_TRUE(r.driver->is_complite_1_3);
    EXPECT_FALSE(r.driver->is_complite_2_3);
    Drive(t, r, 200, 320);
    EXPECT_TRUE(r.driver->is_complite_2_3);
    Drive(t, r, 320, 505);
    EXPECT_EQ(r.driver->lap_complite, 1);
    EXPECT_NEAR(r.driver->complite, 505, 0.5f);
    EXPECT_NEAR(r.driver->complite_on_lap, 5, 0.5f);
    EXPECT_FALSE(r.driver->is_complite_1_3 || r.driver->is_complite_2_3);
}

TEST(RQ_AI_Racing, ASprintFinishesFiveMetresBeforeItsEnd) {
    Track t(false, 1);
    ASSERT_TRUE(t.route->isSprint());
    ASSERT_FLOAT_EQ(t.route->all_dist, 450);
    Racer r = t.Add(Type::Ai, 2);
    Drive(t, r, 2, 444, 2);
    EXPECT_FALSE(r.driver->is_finish);
    Drive(t, r, 446, 446);
    EXPECT_TRUE(r.driver->is_finish);
    EXPECT_EQ(r.driver->lap_complite, 1);
}

TEST(RQ_AI_Racing, TheLastLapFinishesTheRacer) {
    Track t(true, 2);
    Racer r = t.Add(Type::Ai, 10);
    t.tw.Step(120);  // 2 s of game time
    RQ_Race::time_start_race = 1000;
    Drive(t, r, 10, 995);
    EXPECT_FALSE(r.driver->is_finish);
    // The line is crossed in a frame of the driver: its progress becomes the whole race.
    SetPose(r.car, t.At(1005), t.YawAt(1005));
    r.look()->Compute();
    r.driver->OnUpdate();
    EXPECT_TRUE(r.driver->is_finish);
    EXPECT_FALSE(r.driver->can_auto_resp);
    EXPECT_NEAR(r.driver->finish_time, RQ_Zelqa_Time::Game() - 1000, 1);
    EXPECT_FLOAT_EQ(r.driver->complite, 1000);
    EXPECT_FLOAT_EQ(r.driver->complite_on_lap, 0);
}

TEST(RQ_AI_Racing, APlayerFinishingThirdWinsFourthDoesNot) {
    for (int pos : {2, 3}) {
        SCOPED_TRACE(pos);
        Track t(true, 1);
        Racer r = t.Add(Type::User, 10);
        RQ_RaceUI* hud = Hud(t, r);
        ASSERT_TRUE(hud);
        t.race->racers.push_back(r.input);
        r.driver->pos_index = pos;
        Drive(t, r, 10, 505);
        EXPECT_TRUE(r.driver->is_finish);
        EXPECT_EQ(t.race->isWon, pos == 2);
        t.tw.Step(1);
        // With no finish animation to wait for the player leaves the race at once.
        EXPECT_EQ(r.input->ui.race.get(), nullptr);
        EXPECT_FALSE(r.input->ai->isAiRacing());
    }
}

TEST(RQ_AI_Racing, TheLapsShownAndTheFinalLap) {
    Track t(true, 3);
    Racer r = t.Add(Type::User, 10);
    RQ_RaceUI* hud = Hud(t, r);
    ASSERT_TRUE(hud);
    Drive(t, r, 10, 505);
    EXPECT_EQ(hud->Laps->text, "2/3");
    EXPECT_FALSE(RQ_Race::isFinalLap);
    Drive(t, r, 505, 1005);
    EXPECT_EQ(hud->Laps->text, "3/3");
    EXPECT_TRUE(RQ_Race::isFinalLap);
    // The leading player's progress is published once armed.
    EXPECT_NEAR(RQ_Race::complite_player, 1005, 0.5f);
    EXPECT_NEAR(RQ_Race::complite_player_CurLap, 5, 0.5f);
}

TEST(RQ_AI_Racing, AStuckBotRespawnsAfter1500msAndALostOneAfter3000msEvenWhileMoving) {
    struct Case {
        const char* name;
        bool moving;
        bool outOfWindow;
        int noRespawnBefore;  // frames
        int respawnBy;
    };
    const Case cases[] = {
        {"standing still", false, false, 88, 94},
        {"moving", true, false, 400, -1},
        // The look-ahead notices it is off its route at its first computation (frame 10).
        {"moving outside its window", true, true, 188, 194},
        {"standing outside its window: the stuck rule comes first", false, true, 88, 94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        Racer r = t.Add(Type::Ai, 100);
        RQ_Race::me = nullptr;  // only the rule under test runs
        r.driver->can_auto_resp = true;
        r.driver->complite = r.driver->last_complite = 100;
        if (c.outOfWindow) SetPose(r.car, {100, -40}, 90);
        t.tw.Step(1);
        int respawnedAt = -1;
        for (int f = 1; f <= 400 && respawnedAt < 0; ++f) {
            if (c.moving) r.driver->complite += 0.01f;
            r.driver->UpAutoResp();
            if (r.car->resp) respawnedAt = f;
            t.tw.Step(1);
        }
        if (c.respawnBy < 0) {
            EXPECT_EQ(respawnedAt, -1);
        } else {
            EXPECT_GT(respawnedAt, c.noRespawnBefore);
            EXPECT_LE(respawnedAt, c.respawnBy);
        }
    }
}

TEST(RQ_AI_Racing, AgainstTheRouteFor7sRespawns) {
    Track t;
    Racer r = t.Add(Type::Ai, 110, true);
    RQ_Race::me = nullptr;  // only the look-ahead's rule runs
    r.driver->can_auto_resp = true;
    int respawnedAt = -1;
    for (int f = 0; f < 600 && respawnedAt < 0; ++f) {
        r.look()->Compute();
        if (r.car->resp) respawnedAt = f;
        t.tw.Step(1);
    }
    // Timing starts at the second computation (the block is kept), 7 s later the car goes back.
    EXPECT_GT(respawnedAt, 420);
    EXPECT_LE(respawnedAt, 424);
}

TEST(RQ_AI_Racing, OffTheRouteAPlayerSeesTheCountdownAndLosesAfter16s) {
    Track t;
    Racer r = t.Add(Type::User, 100);
    RQ_RaceUI* hud = Hud(t, r);
    ASSERT_TRUE(hud);
    t.race->racers.push_back(r.input);
    SetPose(r.car, {100, 400}, 0);
    // The look-ahead notices within five frames.
    t.tw.Step(6);
    const float t0 = r.look()->out_block_time;
    ASSERT_GT(t0, 0);
    auto until = [&](float ms) {
        while (RQ_Zelqa_Time::Game() < t0 + ms) t.tw.Step(1);
    };
    until(5000);
    EXPECT_FALSE(hud->Back2RaceRoot->activeSelf());
    until(7900);
    EXPECT_EQ(hud->outOfRaceTime(), 2);
    EXPECT_TRUE(hud->Back2RaceRoot->activeSelf());
    EXPECT_EQ(hud->Back2RaceTxt->text, "8");
    until(15900);
    EXPECT_EQ(hud->Back2RaceTxt->text, "0");
    EXPECT_FALSE(r.driver->is_finish);
    eng::LogCapture log;
    until(16100);
    t.tw.Step(1);
    EXPECT_FALSE(r.input->ai->isAiRacing());
    // The player was the last one racing: the race ended, not won.
    EXPECT_TRUE(log.Contains("EventRace: isWon: False"));
}

TEST(RQ_AI_Racing, TheRaceOrderIsTotal) {
    Track t;
    std::vector<Racer> rs;
    for (int i = 0; i < 6; ++i) {
        rs.push_back(t.Add(Type::Ai, 10 + float(i), false, ("Car" + std::to_string(i)).c_str()));
        rs.back().driver->grid_index = i;
    }
    auto set = [&](int i, bool finished, float time, float progress) {
        rs[size_t(i)].driver->is_finish = finished;
        rs[size_t(i)].driver->finish_time = time;
        rs[size_t(i)].driver->complite = progress;
    };
    set(0, false, 0, 300);
    set(1, true, 9000, 1500);
    set(2, false, 0, 300);  // equal to 0: the grid decides
    set(3, true, 8000, 1500);
    set(4, true, 9000, 1500);  // equal to 1
    set(5, false, 0, 450);
    for (const Racer& r : rs) t.race->racers.push_back(r.input);
    // The input of a racer that left has no driver: it comes last.
    RQ_InputControl* left = RQ_InputControl::Create("Left", Type::Ai, nullptr);
    t.race->racers.insert(t.race->racers.begin(), left);
    t.race->grid = t.race->racers;

    // Irreflexive and asymmetric for every pair.
    for (const auto& a : t.race->racers)
        for (const auto& b : t.race->racers) {
            EXPECT_FALSE(t.race->RanksAhead(a.get(), b.get()) && t.race->RanksAhead(b.get(), a.get()));
            if (a.get() == b.get()) {
                EXPECT_FALSE(t.race->RanksAhead(a.get(), b.get()));
            }
        }
    t.race->UpdateRacerPoses();
    std::vector<std::string> order;
    for (const auto& r : t.race->racers) order.push_back(r->object()->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Input Car3", "Input Car1", "Input Car4", "Input Car5", "Input Car0",
                                               "Input Car2", "Left"}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.race->racers[size_t(i)]->ai->GetAiRacing()->pos_index, i);
    EXPECT_EQ(rs[3].driver->SortForRace(*rs[3].driver), 0);
}

TEST(RQ_AI_Racing, ABotsInputsComeFromTheSpeedLogicAndItsTargetGoesToTheCar) {
    Track t;
    Racer bot = t.Add(Type::Ai, 100);
    Racer player = t.Add(Type::User, 60, false, "Player");
    RQ_AI_Car_CalcSpeed* s = bot.speed();
    s->up = 0.7f;
    s->val_break = 0.2f;
    s->is_hand_break = true;
    bot.detect()->to_left = -1;
    bot.driver->UpAiImput();
    using But = RQ_InputControl::But;
    EXPECT_FLOAT_EQ(bot.input->GetVal(But::Car_Gaz), 0.7f);
    EXPECT_FLOAT_EQ(bot.input->GetVal(But::Car_Tormoz), 0.2f);
    EXPECT_FLOAT_EQ(bot.input->GetVal(But::Human_Up), 0.7f);
    EXPECT_FLOAT_EQ(bot.input->GetVal(But::Human_Down), 0.2f);
    EXPECT_FLOAT_EQ(bot.input->GetVal(But::Human_Left), -0.05f);
    EXPECT_FLOAT_EQ(bot.input->GetVal(But::Car_HandBreak), 1);

    bot.look()->move_to = {12, 34};
    t.tw.Step(1);
    const RQ_CarPh::RotWheelToPoint& to = bot.car->ph_car->to_point;
    EXPECT_TRUE(to.is_use);
    EXPECT_EQ(to.point, eng::Vec3(12, 0, 34));
    EXPECT_FALSE(player.car->ph_car->to_point.is_use);
}

TEST(RQ_AI_Racing, ABotTouchingAnotherCarSaysSo) {
    Track t;
    Racer bot = t.Add(Type::Ai, 100);
    Racer other = t.Add(Type::Ai, 104, false, "Other");
    t.tw.Step(1);
    EXPECT_TRUE(bot.driver->is_bot_collision_with_some_car);
    SetPose(other.car, t.At(110), t.YawAt(110));
    t.tw.Step(1);
    EXPECT_FALSE(bot.driver->is_bot_collision_with_some_car);
    // The car's physics input carries the flag.
    SetPose(other.car, t.At(104), t.YawAt(104));
    t.tw.Step(1);
    bot.car->InputIt();
    EXPECT_TRUE(bot.car->ph_car->user_input.is_bot_collision_with_some_car);
}

TEST(RQ_AI_Racing, AFinishedRacerCannotBeKilled) {
    Track t;
    Racer r = t.Add(Type::Ai, 100);
    EXPECT_TRUE(r.car->GetCanKill());
    r.driver->is_finish = true;
    EXPECT_FALSE(r.car->GetCanKill());
    EXPECT_FALSE(r.car->MinusLive({}, 500, nullptr));
    EXPECT_EQ(r.car->live(), 85);
}

TEST(RQ_AI_Racing, DestroyIsNotSupported) {
    Track t;
    Racer r = t.Add(Type::Ai, 100);
    try {
        r.driver->Destroy();
        FAIL() << "no throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Imp it");
    }
}
