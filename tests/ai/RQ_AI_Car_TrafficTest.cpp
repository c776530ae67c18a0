// The traffic-car driver: its block chain and target, its throttle and brakes behind a vehicle
// ahead, the cadence of both steps, and what it writes to its input and hands to its car.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AiGraphSupport.h"
#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Car_Traffic.h"
#include "ai/RQ_AI_Human_Traffic.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_CalcMoveToAndSpeed.h"
#include "ai/RQ_CalcWayBlocks.h"
#include "ai/RQ_TrafficSpawner.h"
#include "characters/RQ_PlayerControl.h"
#include "platform/core/Log.h"
#include "players/RQ_ControlTriggers.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "support/SteeredControl.h"
#include "support/TestControl.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;
using But = RQ_InputControl::But;
using eng::test::SteeredControl;

namespace {

// Two parallel one-way lanes along +x, 6 m apart (z = 0 and z = 6), each of 20 m blocks from
// x = 0 to 60, and a traffic car on an AI input with the traffic driver.
struct Lanes {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    RQ_AI_Trassa* route = nullptr;
    SteeredControl* car = nullptr;
    RQ_InputControl* in = nullptr;
    RQ_AI_Car_Traffic* driver = nullptr;
    RQ_CalcMoveToAndSpeed* calc = nullptr;

    explicit Lanes(bool withBlocks = true)
        : Lanes({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {0, 6}, {20, 6}, {40, 6}, {60, 6}},
                withBlocks ? std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}}
                           : std::vector<std::pair<int, int>>{},
                {0, 4}) {}
    // Another road: its way points, the blocks between them and the way points it is entered at.
    Lanes(std::initializer_list<Vec2> points, const std::vector<std::pair<int, int>>& links, std::initializer_list<int> entries) {
        eng::SceneObject* s = w.CreateObject("Car Traffic");
        s->SetActive(false);
        s->AddComponent<RQ_TrafficSpawner>()->type = RQ_ControlArray::Type::Car;
        s->SetActive(true);
        ai_test::Graph g(w, points, 3);
        for (RQ_WayPoint* p : g.p) p->dir = {0, 0, -1};  // across the lanes: their right-hand side
        for (auto [a, b] : links) g.Link(a, b);
        std::vector<RQ_WayPoint*> starts;
        for (int e : entries) starts.push_back(g.p[size_t(e)]);
        route = ai_test::MakeRoute(w, RQ_AI_Trassa::Type::Traffic, starts);
        car = w.CreateObject("Car")->AddComponent<SteeredControl>();
        in = RQ_InputControl::Create("Input AI", RQ_InputControl::Type::Ai, car);
        tw.Step();  // the spawner adopts the route
        driver = in->ai->InitAiCarTraffic();
        calc = driver->calc_move_to.get();
        tw.Step();  // the driver takes the spawner's first route
    }
    void Place(Vec2 p, float speed = 0) {
        car->transform()->SetPositionAndRotation({p.x, 0, p.y}, eng::Quat::Euler(0, 90, 0));  // facing +x
        car->body_pos = {p.x, 0, p.y};
        car->body_dir = {1, 0, 0};
        car->body_linear = {0, 0, speed};
    }
    // One target step now.
    Vec2 Target() {
        calc->last_up_inex = 9;
        calc->UpdateMoveTo();
        return calc->move_to;
    }
    RQ_CalcWayBlocks& chain() { return *calc->wayBlocks; }
};

// A car with a trigger volume that sees one vehicle d metres straight ahead.
struct Follow {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    eng::test::TestControl* car = nullptr;
    eng::test::TestControl* ahead = nullptr;
    RQ_CalcMoveToAndSpeed* calc = nullptr;

    Follow() {
        car = w.CreateObject("Car")->AddComponent<eng::test::TestControl>();
        ahead = w.CreateObject("Ahead")->AddComponent<eng::test::TestControl>();
        auto* t = w.CreateObject("Triggers", car->transform())->AddComponent<RQ_ControlTriggers>();
        RQ_InputControl* in = RQ_InputControl::Create("Input AI", RQ_InputControl::Type::Ai, car);
        calc = in->object()->AddComponent<RQ_CalcMoveToAndSpeed>();
        calc->SetEnabled(false);  // the test calls the steps itself
        tw.Step();
        car->body_pos = {0, 0, 0};
        car->body_dir = {0, 0, 1};
        car->triggers = t;
    }
    void See(float d, float ownSpeed) {
        RQ_ControlTriggers* t = car->triggers.get();
        t->inside.clear();
        if (d > 0) t->inside.push_back(ahead);
        ahead->body_pos = {0, 0, d};
        car->body_linear = {0, 0, ownSpeed};
    }
    void SpeedStep() {
        calc->count_waite_logik = 4;
        calc->UpSpeed();
    }
};

}  // namespace

TEST(RQ_CalcMoveToAndSpeed, ThrottleAndBrakesBehindTheVehicleAhead) {
    struct Case {
        const char* name;
        float ahead;  // 0: nothing ahead
        float speed;
        float up, brake, hand;
    };
    const Case cases[] = {
        {"free road", 0, 10, 0.3f, 0, 0},
        {"far enough ahead", 20, 10, 0.3f, 0, 0},
        {"9 m at 10 m/s", 9, 10, 0.2f, std::pow(1.0f / 3, 0.75f), 0},
        {"15 m at 10 m/s", 15, 10, 0.5f, 0, 0},
        {"5 m, nearly standing", 5, 0.5f, 0, 0, 1},
        {"3 m, standing", 3, 0, 0, 0, 1},
        {"6 m, rolling slowly", 6, 0.5f, 0.05f, 0, 0.5f},
        {"5.5 m at 5 m/s: the brake stays", 5.5f, 5, 0.025f, std::pow(1 - 0.5f / 6, 0.75f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Follow f;
        f.See(c.ahead, c.speed);
        f.SpeedStep();
        EXPECT_NEAR(f.calc->up, c.up, 1e-4f);
        EXPECT_NEAR(f.calc->val_break, c.brake, 1e-4f);
        EXPECT_NEAR(f.calc->hand_break, c.hand, 1e-4f);
        EXPECT_FLOAT_EQ(f.calc->cur_speed, c.speed);
    }
}

TEST(RQ_CalcMoveToAndSpeed, SlowsDownAheadOfAJunctionTurnButNotForALaneChange) {
    struct Case {
        const char* name;
        float turnZ;  // where the road goes after x = 40: to (40, turnZ), or on to (60, turnZ)
        float x, speed;
        float up, brake;
    };
    // The turn is entered at 7 m/s; a car planned to slow down by 4 m/s² may be at
    // sqrt(49 + 8 s) s metres before it.
    const Case cases[] = {
        {"30 m before a turn at 15 m/s", 30, 10, 15, 0.3f, 0},
        {"30 m before a turn at 20 m/s", 30, 10, 20, 0, 1},
        {"10 m before a turn at 12.5 m/s", 30, 30, 12.5f, 0, (12.5f - std::sqrt(129.0f)) / 3},
        {"4 m before a turn at 8 m/s", 30, 36, 8, 0.3f, 0},
        {"a lane change at 20 m/s", 3, 36, 20, 0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool turn = c.turnZ > 10;
        Lanes l({{0, 0}, {40, 0}, {turn ? 40.0f : 60.0f, c.turnZ}}, {{0, 1}, {1, 2}}, {0});
        l.Place({c.x, 0}, c.speed);
        l.Target();
        ASSERT_EQ(l.chain().blocks.size(), 2u);
        l.calc->count_waite_logik = 4;
        l.calc->UpSpeed();
        EXPECT_NEAR(l.calc->up, c.up, 1e-4f);
        EXPECT_NEAR(l.calc->val_break, c.brake, 1e-3f);
        EXPECT_EQ(l.calc->hand_break, 0);
    }
}

TEST(RQ_CalcMoveToAndSpeed, SpeedOnTheThirdCallThenEveryFifthTargetAtOnceThenEveryTenth) {
    Follow f;
    f.See(3, 0);  // standing behind a car: the speed step writes a hand brake
    std::vector<int> speedCalls, targetCalls;
    // The counters stand as made.
    for (int call = 1; call <= 21; ++call) {
        f.calc->hand_break = 0;
        const int before = f.calc->last_up_inex;
        f.calc->UpdateMoveTo();
        f.calc->UpSpeed();
        if (f.calc->hand_break == 1) speedCalls.push_back(call);
        if (f.calc->last_up_inex == 0 && before != 0) targetCalls.push_back(call);
    }
    EXPECT_EQ(speedCalls, (std::vector<int>{3, 8, 13, 18}));
    EXPECT_EQ(targetCalls, (std::vector<int>{1, 11, 21}));
    f.calc->SetEnabled(true);  // enabling forces a target step on the next call
    EXPECT_EQ(f.calc->last_up_inex, 99);
}

TEST(RQ_CalcWayBlocks, TheTargetRunsAlongTheChainAheadOfTheCarsFootPoint) {
    struct Case {
        const char* name;
        Vec2 pos;
        float speed;
        Vec2 target;
    };
    const Case cases[] = {
        {"standing: 4 m on", {5, 1}, 0, {9, 0}},
        {"into the next block", {15, -1}, 10, {29, 0}},
        {"at the end of the chain", {35, 0}, 20, {59, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lanes l;
        l.Place(c.pos, c.speed);
        eng::test::ExpectVec(l.Target(), c.target, 1e-3f);
    }
}

TEST(RQ_CalcWayBlocks, TheChainCoversTenMetresBeyondTheCurrentBlockAndKeepsTheTargetWhenItRunsOut) {
    Lanes l;
    l.Place({5, 0}, 0);
    l.Target();
    ASSERT_EQ(l.chain().blocks.size(), 2u);  // its own block and one 20 m block after it
    EXPECT_NEAR(l.chain().blocks[1]->pos_in.x, 20, 1e-4f);
    l.Place({15, 0}, 40);  // 44 m ahead: beyond the chain's end at 40 m
    eng::test::ExpectVec(l.Target(), Vec2(9, 0), 1e-3f);
}

TEST(RQ_CalcWayBlocks, ACarUpTo3MetresFromItsBlockKeepsItBeyondThatTheChainIsRebuilt) {
    struct Case {
        float side;  // metres towards the other lane
        float targetZ;
    };
    // Both lanes point along +x: beyond 3 m the nearer lane 6 m away takes over.
    for (Case c : {Case{3, 0}, Case{3.01f, 6}}) {
        SCOPED_TRACE(c.side);
        Lanes l;
        l.Place({5, 0});
        l.Target();
        const RQ_AI_TrassaBlock* first = l.chain().curBlock;
        l.Place({5, c.side});
        EXPECT_NEAR(l.Target().y, c.targetZ, 1e-3f);
        EXPECT_EQ(l.chain().curBlock == first, c.targetZ == 0);
    }
}

TEST(RQ_AI_Car_Traffic, WithoutBlocksTheTargetStaysAndTheCarHeadsForIt) {
    Lanes l(/*withBlocks=*/false);
    ASSERT_EQ(l.driver->trassa.get(), l.route);
    l.calc->move_to = {7, -3};
    l.Place({5, 0});
    l.tw.Step(12);
    eng::test::ExpectVec(l.calc->move_to, Vec2(7, -3), 1e-6f);
    ASSERT_FALSE(l.car->targets.empty());
    eng::test::ExpectVec(l.car->targets.back(), Vec3(7, 0, -3), 1e-6f);
}

TEST(RQ_AI_Car_Traffic, WritesGentleThrottleAndNoSteeringToItsInput) {
    Lanes l;
    l.Place({5, 0}, 8);
    l.in->SetValExternal(But::Car_Left, 1);
    l.tw.Step(11);  // a target step on the tenth frame, handed to the car in the next physics step
    EXPECT_EQ(l.in->GetVal(But::Car_Left), 0);
    EXPECT_FLOAT_EQ(l.in->GetVal(But::Car_Gaz), 0.3f);
    EXPECT_EQ(l.in->GetVal(But::Car_Tormoz), 0);
    EXPECT_EQ(l.in->GetVal(But::Car_HandBreak), 0);
    ASSERT_FALSE(l.car->targets.empty());
    EXPECT_NEAR(l.car->targets.back().x, 17, 1e-3f);  // 8 + 4 m ahead of the car
}

TEST(RQ_AI_Car_Traffic, ADriverWhoGetsOutWalksOnAsAPedestrian) {
    Lanes l;
    eng::LogCapture quiet;
    auto* person = l.w.CreateObject("Driver")->AddComponent<RQ_PlayerControl>();
    eng::Ref<RQ_CalcMoveToAndSpeed> calc = l.calc;
    l.in->SetCurrent(person);
    l.tw.Step();
    EXPECT_EQ(l.in->ai->GetAiCarTraffic(), nullptr);
    EXPECT_NE(l.in->ai->GetAiHumanTraffic(), nullptr);
    EXPECT_TRUE(!calc || calc->IsDestroyed());  // the driver's companion went with it
}
