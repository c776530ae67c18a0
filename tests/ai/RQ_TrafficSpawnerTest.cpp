// The traffic spawner: its attempt interval, the search reference, the spot search along the
// blocks near it, and placing a pedestrian or a car with its driver on the ground found there.
#include <gtest/gtest.h>

#include <memory>

#include "ai/RQ_AI_Trassa.h"
#include "ai/PoolSupport.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_TrafficItem.h"
#include "ai/RQ_TrafficSpawner.h"
#include "ai/AiGraphSupport.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Game_Camera.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "tests/platform/physics/PhysicsTestSupport.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_Created.h"

using eng::Quat;
using eng::Vec3;
using Kind = RQ_ControlArray::Type;

namespace {

// An actor that keeps the body state it is given (nothing moves it).
class StillControl : public RQ_Control {};

// Flat ground, a 12 m block from (0, 0, 0) along +x that is both a road and a walkway, both
// pools and both spawners. The first input is a computer driver without a camera, as in a scene
// whose bots start first.
struct SpawnWorld {
    eng::test::PhysicsWorld pw;
    eng::World& w = pw.world();
    eng::LogCapture quiet;  // cars without an engine say they stay inert
    RQ_ControlArray* cars = nullptr;
    RQ_ControlArray* people = nullptr;
    RQ_TrafficSpawner* carSpawner = nullptr;
    RQ_TrafficSpawner* humanSpawner = nullptr;
    RQ_AI_Trassa* road = nullptr;
    RQ_AI_Trassa* walkway = nullptr;

    explicit SpawnWorld(bool withCars = true, float groundY = 0) {
        pw.Ground(400, 4, groundY);
        ai_test::MakeCreated(w);
        RQ_InputControl::Create("Input AI", RQ_InputControl::Type::Ai, nullptr);

        std::vector<RQ_Control*> carTemplates;
        if (withCars) {
            eng::SceneObject* t = w.CreateTemplate("Traffic Car");
            auto* car = t->AddComponent<RQ_CarControl>();
            car->buttomY = 0.4f;
            carTemplates.push_back(car);
        }
        cars = Pool(Kind::Car, carTemplates);
        people = Pool(Kind::Human, {w.CreateTemplate("Walker")->AddComponent<RQ_PlayerControl>()});
        carSpawner = Spawner(Kind::Car, 4, 15);
        humanSpawner = Spawner(Kind::Human, 5, 15);

        ai_test::Graph g(w, {{0, 0}, {12, 0}}, 3);
        g.Link(0, 1);
        road = ai_test::MakeRoute(w, RQ_AI_Trassa::Type::Traffic, {g.p[0]});
        walkway = ai_test::MakeRoute(w, RQ_AI_Trassa::Type::Pedestrian, {g.p[0]});
        pw.Step();  // the spawners adopt and initialise the route
        RQ_Game_Camera::firstCamDir = {0, 0, 1};
    }

    RQ_ControlArray* Pool(Kind kind, std::vector<RQ_Control*> templates) { return ai_test::MakePool(w, kind, templates); }
    RQ_TrafficSpawner* Spawner(Kind kind, int maxCount, float minDist) {
        eng::SceneObject* o = w.CreateObject(kind == Kind::Car ? "Car Traffic" : "Pedestrian Traffic");
        o->SetActive(false);
        auto* s = o->AddComponent<RQ_TrafficSpawner>();
        s->type = kind;
        s->MaxCount = maxCount;
        s->MinDist = minDist;
        o->SetActive(true);
        return s;
    }
    // Player 1 at the camera, moving with velocity v.
    StillControl* Player(Vec3 at, Vec3 v) {
        eng::SceneObject* o = w.CreateObject("Player");
        o->transform()->SetPosition(at);
        auto* p = o->AddComponent<StillControl>();
        RQ_InputControl::Create("Input 1", RQ_InputControl::Type::User, p);
        p->body_pos = at;
        p->body_linearW = v;
        RQ_Game_Camera::firstCamPos = at;
        return p;
    }
    // An active actor standing at p.
    void Actor(Vec3 p) {
        auto* a = w.CreateObject("Someone")->AddComponent<StillControl>();
        a->body_pos = p;
    }
};

float Search(RQ_TrafficSpawner* s, RQ_TrafficSpawner::Spot& spot) { return s->CaclPoint(spot); }

}  // namespace

QV_COMPONENT(StillControl);

TEST(RQ_TrafficSpawner, AttemptsComeFasterWithFewerActorsOut) {
    SpawnWorld s;
    struct Case {
        int countBefore;
        float interval;
    };
    // Five pedestrians at most: none out gives 150 ms, four out of five 2150 ms.
    for (Case c : {Case{0, 150}, Case{2, 1150}, Case{4, 2150}}) {
        SCOPED_TRACE(c.countBefore);
        s.humanSpawner->count = c.countBefore;
        ASSERT_NE(s.humanSpawner->GetOrCreate(), nullptr);
        EXPECT_FLOAT_EQ(s.humanSpawner->spawnTime, c.interval);
        EXPECT_EQ(s.humanSpawner->count, c.countBefore + 1);
    }
}

TEST(RQ_TrafficSpawner, ThePlayersSpeedMovesTheSearchAheadOfTheCamera) {
    SpawnWorld s;
    s.Player({100, 1.5f, -20}, {20, -3, 0});
    eng::test::ExpectVec(RQ_TrafficSpawner::SearchReference(), Vec3(160, 1.5f, -20), 1e-4f);
}

TEST(RQ_TrafficSpawner, SamplesEveryFiveMetresBeyondMinDistAndClearOfActors) {
    // The camera 15 m behind the block's entry; player 1 drives at 5 m/s along it, so the search
    // reference lies on the entry. Samples at 0, 5 and 10 m lie 15, 20 and 25 m from the camera.
    struct Case {
        const char* name;
        float cameraX;
        std::vector<Vec3> actors;  // besides the player at the camera
        float spotX;               // -1: no spot
    };
    const Case cases[] = {
        {"the entry exactly at MinDist is rejected", -15, {}, 5},
        {"just beyond MinDist the entry is nearest", -15.01f, {}, 0},
        {"an actor on a sample rules it out", -15, {{5, 0, 0}}, 10},
        {"a 12 m block has no sample at 15 m", -15, {{5, 0, 0}, {10, 0, 0}}, -1},
        {"4 m along one axis still crowds the sample", -15, {{5, 0, 4}}, 10},
        {"4.01 m is clear", -15, {{5, 0, 4.01f}}, 5},
        {"an actor between samples rules out both", -15, {{7.5f, 0, 0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnWorld s;
        s.Player({c.cameraX, 0, 0}, {5, 0, 0});
        for (Vec3 a : c.actors) s.Actor(a);
        RQ_TrafficSpawner::Spot spot;
        const float d = Search(s.humanSpawner, spot);
        if (c.spotX < 0) {
            EXPECT_EQ(d, -1);
            continue;
        }
        ASSERT_GT(d, 0);
        eng::test::ExpectVec(spot.pos, Vec3(c.spotX, 0, 0), 1e-3f);
        EXPECT_NEAR(d, c.spotX - c.cameraX, 1e-3f);
    }
}

TEST(RQ_TrafficSpawner, BlocksFartherThanMinDistFromTheReferenceAreNotSearched) {
    SpawnWorld s;
    s.Player({-15.5f, 0, 0}, {});  // the entry is 15.5 m from the reference
    RQ_TrafficSpawner::Spot spot;
    EXPECT_EQ(Search(s.humanSpawner, spot), -1);
    s.humanSpawner->MinDist = 16;  // now the block is near, but its first sample within 16 m of the camera
    EXPECT_GT(Search(s.humanSpawner, spot), 16);
    eng::test::ExpectVec(spot.pos, Vec3(5, 0, 0), 1e-3f);
}

TEST(RQ_TrafficSpawner, AtMaxCountNoSpotIsSearched) {
    SpawnWorld s;
    s.Player({-15.01f, 0, 0}, {5, 0, 0});
    s.humanSpawner->count = s.humanSpawner->MaxCount;
    RQ_TrafficSpawner::Spot spot;
    EXPECT_EQ(Search(s.humanSpawner, spot), -1);
    s.humanSpawner->count = s.humanSpawner->MaxCount - 1;
    EXPECT_GT(Search(s.humanSpawner, spot), 0);
}

TEST(RQ_TrafficSpawner, ACarComesWithAPedestrianAtTheWheelFacingAlongTheBlock) {
    SpawnWorld s;
    s.Player({-15.01f, 0, 0}, {5, 0, 0});
    s.carSpawner->UpCreate();
    ASSERT_EQ(s.cars->used_items.size(), 1u);
    ASSERT_EQ(s.people->used_items.size(), 1u);
    RQ_TrafficItem* car = s.cars->used_items[0].get();
    RQ_TrafficItem* driver = s.people->used_items[0].get();
    EXPECT_TRUE(car->object()->activeSelf());
    EXPECT_EQ(driver->control->parent_control.get(), car->control.get());
    eng::test::ExpectVec(car->transform()->position(), Vec3(0, car->control->ToCar()->buttomY, 0), 1e-3f);
    eng::test::ExpectVec(car->transform()->rotation() * Vec3::Forward(), Vec3(1, 0, 0), 1e-4f);
    EXPECT_EQ(s.carSpawner->count, 1);
    EXPECT_EQ(s.humanSpawner->count, 1);
    EXPECT_TRUE(car->countedBySpawner);
    EXPECT_TRUE(driver->countedBySpawner);
}

TEST(RQ_TrafficSpawner, WithoutACarNoDriverIsTakenOut) {
    SpawnWorld s(/*withCars=*/false);
    s.Player({-15.01f, 0, 0}, {5, 0, 0});
    s.carSpawner->UpCreate();
    EXPECT_TRUE(s.cars->used_items.empty());
    EXPECT_TRUE(s.people->used_items.empty());
    EXPECT_EQ(s.carSpawner->count, 0);
    EXPECT_EQ(s.humanSpawner->count, 0);
}

TEST(RQ_TrafficSpawner, APedestrianStandsOnTheGroundUnderTheSpot) {
    struct Case {
        float groundY;
        bool placed;
    };
    // The ray starts 1 m above the spot and looks 4 m down.
    for (Case c : {Case{0.5f, true}, Case{-2.9f, true}, Case{-3.1f, false}}) {
        SCOPED_TRACE(c.groundY);
        SpawnWorld s(true, c.groundY);
        s.Player({-15.01f, 0, 0}, {5, 0, 0});
        s.humanSpawner->UpCreate();
        ASSERT_EQ(s.people->used_items.size(), c.placed ? 1u : 0u);
        EXPECT_EQ(s.humanSpawner->count, c.placed ? 1 : 0);
        if (!c.placed) continue;
        RQ_TrafficItem* p = s.people->used_items[0].get();
        eng::test::ExpectVec(p->transform()->position(), Vec3(0, c.groundY, 0), 1e-3f);
        EXPECT_TRUE(p->ourInput->current.get() == p->control.get());
    }
}

TEST(RQ_TrafficSpawner, EachFrameAttemptsOnlyAfterTheIntervalAndCarsNeedADriverToSpare) {
    SpawnWorld s;
    s.Player({-15.01f, 0, 0}, {5, 0, 0});
    s.humanSpawner->SetEnabled(false);
    s.carSpawner->spawnTime = 1e9f;
    s.carSpawner->last_time_create = RQ_Zelqa_Time::Game();
    s.pw.Step(3);
    EXPECT_TRUE(s.cars->used_items.empty());  // the interval has not passed
    s.carSpawner->spawnTime = 0;
    s.humanSpawner->MaxCount = 0;  // no driver can be spared
    s.pw.Step(3);
    EXPECT_TRUE(s.cars->used_items.empty());
    s.humanSpawner->MaxCount = 5;
    s.pw.Step();
    EXPECT_EQ(s.cars->used_items.size(), 1u);
    EXPECT_FLOAT_EQ(s.carSpawner->spawnTime, 150);
}

TEST(RQ_TrafficSpawner, ReleaseCheckWantsTheSpawnerEnabled) {
    SpawnWorld s;
    EXPECT_TRUE(s.carSpawner->CheckOnRelease());
    s.carSpawner->SetEnabled(false);
    eng::LogCapture log;
    EXPECT_FALSE(s.carSpawner->CheckOnRelease());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "TrafficSpawner not enabled"));
}
