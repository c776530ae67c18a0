// The pedestrian driver: the guide polyline forwards and backwards along the walkways, the target
// inside and outside the corridor, the walking pace, and what it writes to its input.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "ai/AiGraphSupport.h"
#include "ai/RQ_AI.h"
#include "ai/RQ_AI_CalcWayBlocks.h"
#include "ai/RQ_AI_CollisionElement.h"
#include "ai/RQ_AI_Human_CalcMoveTo.h"
#include "ai/RQ_AI_Human_Traffic.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_TrafficSpawner.h"
#include "library/RQ_Zelqa_Time.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "support/SteeredControl.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;
using But = RQ_InputControl::But;
using eng::test::SteeredControl;

namespace {

// Walkways 1 m either side of their way points (across, along z): three ways A, B, C meet
// at J (A from the west, B from the south-west, C from the north-west), and J leads on east to K1
// and north-east to K2.
struct Walkways {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    ai_test::Graph g{w, {{-20, 0}, {-14, -14}, {-14, 14}, {0, 0}, {20, 0}, {14, 14}}, 1};
    enum { A, B, C, J, K1, K2 };
    RQ_AI_Trassa* route = nullptr;
    SteeredControl* person = nullptr;
    RQ_InputControl* in = nullptr;
    RQ_AI_Human_Traffic* driver = nullptr;
    RQ_AI_Human_CalcMoveTo* look = nullptr;

    explicit Walkways(float radius = 1) {
        for (RQ_WayPoint* p : g.p) {
            p->radius = radius;
            p->dir = {0, 0, -1};  // across: the right of a walker heading east
        }
        eng::SceneObject* s = w.CreateObject("Pedestrian Traffic");
        s->SetActive(false);
        s->AddComponent<RQ_TrafficSpawner>()->type = RQ_ControlArray::Type::Human;
        s->SetActive(true);
        for (int from : {A, B, C}) g.Link(from, J);
        g.Link(J, K1);
        g.Link(J, K2);
        route = ai_test::MakeRoute(w, RQ_AI_Trassa::Type::Pedestrian, {g.p[A], g.p[B], g.p[C]});
        person = w.CreateObject("Person")->AddComponent<SteeredControl>();
        in = RQ_InputControl::Create("Input AI", RQ_InputControl::Type::Ai, person);
        tw.Step();  // the spawner adopts the route
        driver = in->ai->InitAiHumanTraffic();
        look = driver->calc_move_to.get();
        tw.Step();  // the driver takes the spawner's first route
    }
    // Stands at p facing along the ground direction (x, z) = dir.
    void Place(Vec2 p, Vec2 dir) {
        const float yaw = std::atan2(dir.x, dir.y) * eng::kRad2Deg;
        person->transform()->SetPositionAndRotation({p.x, 0, p.y}, eng::Quat::Euler(0, yaw, 0));
    }
    Vec2 Target() {
        look->ResetAll();
        look->Step();
        return look->move_to;
    }
    RQ_AI_CalcWayBlocks& way() { return *look->wayBlocks; }
    RQ_AI_TrassaBlock* Block(int from, int to) { return route->blocks->GetBlock(g.p[from], g.p[to]); }
};

}  // namespace

TEST(RQ_AI_CalcWayBlocks, ThePolylineTakesTheBestBranchAheadOrTheFirstEligibleOneBehind) {
    struct Case {
        const char* name;
        Vec2 pos, dir;
        int stopAt;          // way point marked stop, -1 none
        bool takeFirstPred;  // behind: the first predecessor of J->K1, else the second
        int to;              // ahead: the branch taken after J
    };
    const Case cases[] = {
        {"ahead: straight on", {-10, 0}, {1, 0}, -1, false, Walkways::K1},
        {"ahead: straight on is marked stop", {-10, 0}, {1, 0}, Walkways::K1, false, Walkways::K2},
        {"behind: the first predecessor", {10, 0}, {-1, 0}, -1, true, -1},
        {"behind: skipping a stop mark", {10, 0}, {-1, 0}, -2, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walkways ww;
        RQ_AI_TrassaBlock* here = c.dir.x > 0 ? ww.Block(Walkways::A, Walkways::J) : ww.Block(Walkways::J, Walkways::K1);
        ASSERT_NE(here, nullptr);
        if (c.stopAt >= 0) ww.g.p[size_t(c.stopAt)]->stop = true;
        if (c.stopAt == -2) here->in_blocks.front()->wp_in->stop = true;
        ww.Place(c.pos, c.dir);
        ww.Target();
        RQ_AI_CalcWayBlocks& way = ww.way();
        ASSERT_EQ(way.block_on, here);
        ASSERT_GE(way.add_count_blocks, 2);
        EXPECT_EQ(way.use_blocks[0], here);
        // The first stretch runs to the corridor's end of this block at J.
        eng::test::ExpectVec(way.points[1], Vec2(0, 0), 0.6f);
        EXPECT_NEAR(way.points_dist[1], (way.points[1] - c.pos).Magnitude(), 1e-4f);
        if (c.to >= 0) {
            EXPECT_EQ(way.use_blocks[1], ww.Block(Walkways::J, c.to));
        } else {
            ASSERT_GE(here->in_blocks.size(), 3u);
            EXPECT_EQ(way.use_blocks[1], here->in_blocks[c.takeFirstPred ? 0 : 1]);
        }
    }
}

TEST(RQ_AI_Human_CalcMoveTo, TheTargetComesFromTheRaysInsideTheCorridorElseTwoMetresAlongTheWay) {
    struct Case {
        const char* name;
        Vec2 pos;
        Vec2 target;
        bool outside;  // outside every block
    };
    const Vec2 offCorridor{-10, 0.8f}, offWalkway{-10, 3};
    const Case cases[] = {
        // Walls on both sides, the straight ray alone runs its full 60 m.
        {"in the corridor", {-10, 0}, {50, 0}, false},
        // Beyond the inset wall the way heads for J itself.
        {"on the walkway outside the corridor", offCorridor, offCorridor + (Vec2(0, 0) - offCorridor).Normalized() * 2, false},
        {"off every walkway", offWalkway, offWalkway + (Vec2(0, 0) - offWalkway).Normalized() * 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walkways ww;
        ww.Place(c.pos, {1, 0});
        eng::test::ExpectVec(ww.Target(), c.target, 1e-3f);
        EXPECT_EQ(ww.way().out_block_time != 0, c.outside);
        EXPECT_EQ(ww.way().block_on, ww.Block(Walkways::A, Walkways::J));
    }
}

TEST(RQ_AI_Human_CalcMoveTo, WithoutWallsInReachThePedestrianAims4DegreesRight60MetresAway) {
    Walkways ww(/*radius=*/100);
    ww.Place({-10, 0}, {1, 0});
    const Vec2 t = ww.Target();
    const float a = 4 * eng::kDeg2Rad;
    eng::test::ExpectVec(t, Vec2(-10 + 60 * std::cos(a), -60 * std::sin(a)), 1e-3f);
}

TEST(RQ_AI_CalcWayBlocks, OutsideTimeStartsOnceAndEndsBackOnAWalkway) {
    Walkways ww;
    ww.Place({-10, 3}, {1, 0});
    ww.tw.Step(3);
    ww.Target();
    const float since = ww.way().out_block_time;
    EXPECT_GT(since, 0);
    ww.tw.Step(3);
    ww.Target();
    EXPECT_EQ(ww.way().out_block_time, since);
    ww.Place({-10, 0}, {1, 0});
    ww.Target();
    EXPECT_EQ(ww.way().out_block_time, 0);
}

TEST(RQ_AI_CalcWayBlocks, ObstacleElementsAndTheSpeedProbeAreNotBuiltForPedestrians) {
    Walkways ww;
    EXPECT_THROW(
        {
            try {
                ww.way().isMaxSpeedIntersect(RQ_LineVector2({0, 0}, {1, 1}));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Imp it");
                throw;
            }
        },
        std::runtime_error);
    ww.Place({-10, 0}, {1, 0});
    RQ_AI_CollisionElement::arr.push_back(nullptr);
    EXPECT_THROW(ww.Target(), std::runtime_error);
    RQ_AI_CollisionElement::arr.clear();
}

TEST(RQ_AI_Human_Traffic, MostWalkAndAboutOneInTwentyFiveRuns) {
    Walkways ww;
    int runners = 0;
    constexpr int kTries = 5000;
    for (int i = 0; i < kTries; ++i) {
        ww.driver->SetEnabled(false);
        ww.driver->SetEnabled(true);
        const float s = ww.driver->moveSpeed;
        const bool run = s >= 1.5f;
        runners += run;
        EXPECT_TRUE(run ? s <= 5 : s >= 0.6f && s <= 1.3f) << s;
    }
    // 4 % of 5000 is 200 (one standard deviation is about 14).
    EXPECT_GT(runners, 140);
    EXPECT_LT(runners, 260);
}

TEST(RQ_AI_Human_Traffic, WalksAtItsPaceTowardsTheLookAheadsTarget) {
    Walkways ww;
    ASSERT_EQ(ww.driver->trassa.get(), ww.route);
    ww.Place({-10, 0}, {1, 0});
    ww.in->SetValExternal(But::Human_Run, 1);
    ww.in->SetValExternal(But::Human_Down, 1);
    ww.tw.Step(11);
    EXPECT_EQ(ww.in->GetVal(But::Human_Up), ww.driver->moveSpeed);
    EXPECT_EQ(ww.in->GetVal(But::Human_Run), 0);
    EXPECT_EQ(ww.in->GetVal(But::Human_Down), 0);
    EXPECT_EQ(ww.in->GetVal(But::Human_Left), 0);
    ASSERT_FALSE(ww.person->targets.empty());
    eng::test::ExpectVec(ww.person->targets.back(), Vec3(50, 0, 0), 1e-3f);
    // Asking the slot for the driver again forces the next look-ahead step.
    ww.look->last_up_inex = 3;
    EXPECT_EQ(ww.in->ai->InitAiHumanTraffic(), ww.driver);
    EXPECT_EQ(ww.look->last_up_inex, 10);
}
