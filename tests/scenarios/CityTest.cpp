// The generated city is whole: its traffic network is one connected net over every lane, its race
// routes close (or reach their finish), every marker and start pose stands on ground, no building
// stands on a road, and the block lookups of its traffic route give the answers of the full walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_Spawn.h"
#include "ai/RQ_SpawnPos.h"
#include "ai/PoolSupport.h"
#include "ai/RQ_TrafficSpawner.h"
#include "ai/RQ_WayPoint.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Game_Camera.h"
#include "ai/RQ_TrafficItem.h"
#include "vehicles/RQ_CarControl.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;

namespace {

class City : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        tw_ = new eng::test::TestWorld(true);
        tw_->world().CreateObject("Quorvane")->AddComponent<Quorvane>();
        eng::LogCapture log;
        eng::Content::LoadScene(tw_->world(), "City", 1);
        tw_->Step(1);  // the spawners adopt (and initialise) their routes before the first frame
        errors_ = log.Count(eng::LogLevel::Error);
    }
    static void TearDownTestSuite() {
        delete tw_;
        tw_ = nullptr;
    }
    eng::World& w() { return tw_->world(); }
    RQ_AI_Trassa* Route(const char* path) {
        eng::SceneObject* o = w().Find(path);
        return o ? o->GetComponent<RQ_AI_Trassa>() : nullptr;
    }
    // The race template at path (inside the inactive "Races"), cloned and initialised as a race does.
    RQ_AI_Trassa* Race(const char* name) {
        eng::SceneObject* races = Races();
        if (!races) return nullptr;
        eng::Transform* t = races->transform()->Find(name);
        if (!t) return nullptr;
        eng::SceneObject* used = w().Clone(t->object());
        auto* r = used->GetComponent<RQ_AI_Trassa>();
        r->Init();
        return r;
    }
    // The inactive holder of the race templates (finds skip inactive objects).
    eng::SceneObject* Races() {
        for (eng::SceneObject* r : w().RootObjects())
            if (r->name == "Races") return r;
        return nullptr;
    }
    static std::vector<RQ_WayPoint*> WayPointsOf(const eng::SceneObject* root) {
        return root->GetComponentsInChildren<RQ_WayPoint>(true);
    }
    // A ray from 2 m above p straight down meets a collider within 1 m of p's height (cars, such
    // as player 1's on its start marker, are not ground).
    static bool OnGround(Vec3 p) {
        eng::RaycastHit hit;
        const uint32_t notCars = ~eng::Layers::GetMask({"Car"});
        if (!eng::Physics::Raycast(eng::Ray(p + Vec3(0, 2, 0), Vec3::Down()), hit, 3.0f, notCars, eng::QueryTriggers::Ignore))
            return false;
        return std::fabs(hit.point.y - p.y) <= 1.0f;
    }

    // How many of the way points a walk along the links (or against them) from `from` meets.
    static size_t Reach(const std::vector<RQ_WayPoint*>& all, RQ_WayPoint* from, bool backward) {
        std::map<const RQ_WayPoint*, std::vector<RQ_WayPoint*>> prev;
        if (backward)
            for (RQ_WayPoint* p : all)
                for (auto& n : p->connect_to) prev[n.get()].push_back(p);
        std::set<const RQ_WayPoint*> seen{from};
        std::vector<RQ_WayPoint*> stack{from};
        while (!stack.empty()) {
            RQ_WayPoint* p = stack.back();
            stack.pop_back();
            std::vector<RQ_WayPoint*> next;
            if (backward) next = prev[p];
            else
                for (auto& n : p->connect_to) next.push_back(n.get());
            for (RQ_WayPoint* n : next)
                if (seen.insert(n).second) stack.push_back(n);
        }
        return seen.size();
    }

    static inline eng::test::TestWorld* tw_ = nullptr;
    static inline int errors_ = 0;
};

}  // namespace

TEST_F(City, LoadsWithoutErrorsAndHasItsManagers) {
    EXPECT_EQ(errors_, 0);
    EXPECT_NE(RQ_ControlArray::byType(RQ_ControlArray::Type::Car), nullptr);
    EXPECT_NE(RQ_ControlArray::byType(RQ_ControlArray::Type::Human), nullptr);
    RQ_TrafficSpawner* cars = RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Car);
    RQ_TrafficSpawner* people = RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Human);
    ASSERT_TRUE(cars && people);
    EXPECT_EQ(cars->FirstTrassa(), Route("Traffic Network"));
    EXPECT_EQ(people->FirstTrassa(), Route("Pedestrian Network"));
    // The stored directions are horizontal unit vectors.
    for (RQ_WayPoint* p : w().FindObjectsOfType<RQ_WayPoint>(true)) {
        EXPECT_NEAR(p->dir.Magnitude(), 1, 1e-4f) << eng::PathOf(p->object());
        EXPECT_EQ(p->dir.y, 0) << eng::PathOf(p->object());
    }
}

TEST_F(City, ThePoolsLendThreeKindsOfCarAndThreePeople) {
    // Traffic is varied: each car kind has its own price and its own body height over the ground
    // (its "Bottom" marker, which the car reads when made).
    RQ_ControlArray* cars = RQ_ControlArray::byType(RQ_ControlArray::Type::Car);
    RQ_ControlArray* people = RQ_ControlArray::byType(RQ_ControlArray::Type::Human);
    ASSERT_TRUE(cars && people);
    ASSERT_EQ(cars->controls.size(), 3u);
    std::set<int> costs;
    std::set<float> bottoms;
    for (const auto& r : cars->controls) {
        const RQ_CarControl* car = r ? r->ToCar() : nullptr;
        ASSERT_NE(car, nullptr);
        costs.insert(car->CostK);
        const eng::Transform* bottom = car->transform()->Find("Bottom");
        ASSERT_NE(bottom, nullptr) << car->object()->name;
        bottoms.insert(bottom->localPosition().y);
    }
    EXPECT_EQ(costs.size(), 3u);
    EXPECT_EQ(bottoms.size(), 3u);
    ASSERT_EQ(people->controls.size(), 3u);
    std::set<std::string> names;
    for (const auto& r : people->controls) {
        ASSERT_TRUE(r && dynamic_cast<const RQ_PlayerControl*>(r.get()));
        names.insert(r->object()->name);
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(City, TrafficNetworkCoversEveryLaneAndEveryWayPointReachesEveryOther) {
    RQ_AI_Trassa* traffic = Route("Traffic Network");
    ASSERT_NE(traffic, nullptr);
    const std::vector<RQ_WayPoint*> all = WayPointsOf(traffic->object());
    // 11 streets each way, 10 segments each, two lanes each way, four way points a lane.
    ASSERT_EQ(all.size(), 11u * 10 * 2 * 4 * 4);
    std::set<const RQ_WayPoint*> mine(all.begin(), all.end());
    size_t edges = 0;
    for (RQ_WayPoint* p : all) {
        EXPECT_FALSE(p->connect_to.empty()) << eng::PathOf(p->object()) << " leads nowhere";
        for (auto& n : p->connect_to) {
            ASSERT_TRUE(n) << eng::PathOf(p->object());
            EXPECT_TRUE(mine.count(n.get())) << eng::PathOf(p->object()) << " leaves the network";
            ++edges;
        }
    }
    ASSERT_FALSE(traffic->traffic_ids.empty());
    RQ_WayPoint* entry = traffic->traffic_ids[0].get();
    // Forward from one entry and backward to it: every way point on both walks.
    EXPECT_EQ(Reach(all, entry, false), all.size());
    EXPECT_EQ(Reach(all, entry, true), all.size());
    // One block per link, every one labelled from the entries.
    EXPECT_EQ(size_t(traffic->blocks->Count()), edges);
    for (RQ_WayPoint* p : all)
        if (std::find_if(traffic->traffic_ids.begin(), traffic->traffic_ids.end(), [p](auto& r) { return r.get() == p; }) ==
            traffic->traffic_ids.end())
            EXPECT_GT(p->dist, 0) << eng::PathOf(p->object());
}

TEST_F(City, PedestrianNetworkWalksRoundEveryBlockAndAcrossTheStreets) {
    RQ_AI_Trassa* walk = Route("Pedestrian Network");
    ASSERT_NE(walk, nullptr);
    const std::vector<RQ_WayPoint*> all = WayPointsOf(walk->object());
    EXPECT_EQ(all.size(), 100u * 8);
    for (RQ_WayPoint* p : all) EXPECT_TRUE(OnGround(p->GetPosW())) << eng::PathOf(p->object());
    // Links run one way round each block and one way over each crossing: every link is a block,
    // and the net hangs together both ways.
    size_t links = 0;
    for (RQ_WayPoint* p : all) links += p->connect_to.size();
    EXPECT_EQ(size_t(walk->blocks->Count()), links);
    EXPECT_EQ(Reach(all, walk->traffic_ids[0].get(), false), all.size());
    EXPECT_EQ(Reach(all, walk->traffic_ids[0].get(), true), all.size());
}

TEST_F(City, TheCircuitClosesAndTheSprintReachesItsFinish) {
    RQ_AI_Trassa* circuit = Race("Circuit");
    ASSERT_NE(circuit, nullptr);
    EXPECT_EQ(circuit->start_id.get(), circuit->finish_id.get());
    EXPECT_GE(circuit->lap_count, 2);
    const std::vector<RQ_WayPoint*> wps = WayPointsOf(circuit->object());
    EXPECT_GE(wps.size(), 10u);
    // Following the links from the start comes back to it over every way point.
    RQ_WayPoint* p = circuit->start_id.get();
    float lap = 0;
    size_t steps = 0;
    do {
        ASSERT_EQ(p->connect_to.size(), 1u);
        RQ_WayPoint* n = p->connect_to[0].get();
        lap += (n->GetPosW() - p->GetPosW()).Magnitude();
        p = n;
    } while (p != circuit->start_id.get() && ++steps < 1000);
    EXPECT_EQ(steps + 1, wps.size());
    EXPECT_NEAR(circuit->all_dist, lap, 0.01f);
    EXPECT_NEAR(circuit->start_id->dist, lap, 0.01f);
    EXPECT_EQ(size_t(circuit->blocks->Count()), wps.size());
    EXPECT_EQ(circuit->startRacePoses.size(), 6u);
    EXPECT_GE(circuit->object()->transform()->Find("Checkpoints")->childCount(), 4);
    // The race's way points are its own: the template's stay unlabelled.
    for (RQ_WayPoint* t : WayPointsOf(Races()->transform()->Find("Circuit")->object())) EXPECT_EQ(t->dist, 0);

    RQ_AI_Trassa* sprint = Race("Sprint");
    ASSERT_NE(sprint, nullptr);
    EXPECT_TRUE(sprint->isSprint());
    EXPECT_GT(sprint->all_dist, 500);
    EXPECT_EQ(sprint->startRacePoses.size(), 6u);
}

TEST_F(City, EveryMarkerAndStartPoseStandsOnGround) {
    std::vector<std::pair<std::string, Vec3>> spots;
    for (RQ_SpawnPos* s : w().FindObjectsOfType<RQ_SpawnPos>()) spots.emplace_back(eng::PathOf(s->object()), s->transform()->position());
    for (RQ_Spawn* s : w().FindObjectsOfType<RQ_Spawn>()) spots.emplace_back(eng::PathOf(s->object()), s->transform()->position());
    for (RQ_AI_Trassa* r : w().FindObjectsOfType<RQ_AI_Trassa>(true)) {
        for (auto& t : r->startRacePoses) spots.emplace_back(eng::PathOf(t->object()), t->position());
        if (eng::Transform* cps = r->transform()->Find("Checkpoints"))
            for (eng::Transform* c : cps->children()) spots.emplace_back(eng::PathOf(c->object()), c->position());
    }
    for (const char* name : {"CarPos", "Entrance"})
        for (eng::SceneObject* o : {w().Find("Blocks")})
            for (eng::Transform* t : o->GetComponentsInChildren<eng::Transform>(true))
                if (t->object()->name == name) spots.emplace_back(eng::PathOf(t->object()), t->position());
    int players = 0, hospitals = 0;
    for (RQ_SpawnPos* s : w().FindObjectsOfType<RQ_SpawnPos>()) {
        players += s->type != RQ_SpawnPos::Type::Hospital;
        hospitals += s->type == RQ_SpawnPos::Type::Hospital;
    }
    EXPECT_GE(players, 4);
    EXPECT_EQ(hospitals, 2);
    EXPECT_GE(w().FindObjectsOfType<RQ_Spawn>().size(), 40u);
    EXPECT_GT(spots.size(), 100u);
    for (auto& [name, pos] : spots) EXPECT_TRUE(OnGround(pos)) << name << " at " << pos.x << " " << pos.y << " " << pos.z;
}

TEST_F(City, NoBuildingStandsOnARoad) {
    // The carriageways: the road segments and the junction squares.
    std::vector<eng::Bounds> roads;
    for (eng::MeshRenderer* r : w().Find("Streets")->GetComponentsInChildren<eng::MeshRenderer>()) roads.push_back(r->bounds());
    ASSERT_EQ(roads.size(), 11u * 10 * 2 + 11 * 11);
    int buildings = 0;
    for (eng::BoxCollider* b : w().Find("Blocks")->GetComponentsInChildren<eng::BoxCollider>()) {
        const std::string& name = b->object()->name;
        if (name.rfind("Building", 0) != 0 && name.rfind("Hospital", 0) != 0 && name != "Garage") continue;
        const eng::Bounds box = b->bounds();
        ++buildings;
        for (const eng::Bounds& road : roads) {
            // Apart in the ground plane, with the sidewalk's width between them at least.
            const float gapX = std::fabs(box.center.x - road.center.x) - box.extents.x - road.extents.x;
            const float gapZ = std::fabs(box.center.z - road.center.z) - box.extents.z - road.extents.z;
            ASSERT_GE(std::max(gapX, gapZ), 3.9f) << eng::PathOf(b->object());
        }
    }
    EXPECT_GT(buildings, 800);
}

TEST_F(City, TrafficLookupsThroughTheGridMatchTheFullWalk) {
    RQ_AI_Trassa* traffic = Route("Traffic Network");
    ASSERT_NE(traffic, nullptr);
    RQ_AI_TrassaBlocks& b = *traffic->blocks;
    std::mt19937 rnd(99);
    std::uniform_real_distribution<float> coord(-640, 640), angle(0, 6.2831853f);
    for (int q = 0; q < 1500; ++q) {
        Vec2 p{coord(rnd), coord(rnd)};
        if (q % 2) p.y = std::round(p.y / 120) * 120 + (q % 13) - 6;  // on and beside the streets
        const float a = angle(rnd);
        const Vec2 dir{std::cos(a), std::sin(a)};
        auto ask = [&](bool indexed) {
            b.indexed = indexed;
            int count = 0;
            bool out = false;
            float d = 0;
            std::vector<RQ_AI_TrassaBlock*> around;
            b.GetNear(p, 60, around);
            RQ_AI_TrassaBlock* under = b.UnderBlock(true, p, dir, count, out);
            RQ_AI_TrassaBlock* near = b.NearByPerpendicular(p, dir, d);
            return std::make_tuple(under, count, out, b.FindByPerpendicular(p, true), near, d, b.GetDistByPos(p, true),
                                   around);
        };
        const auto scan = ask(false), grid = ask(true);
        ASSERT_TRUE(scan == grid) << "at " << p.x << " " << p.y;
    }
    b.indexed = true;
}

TEST_F(City, AParkingSpotPutsAPooledCarOnItsGroundAsTheCameraComesNear) {
    RQ_Spawn* spot = w().FindObjectsOfType<RQ_Spawn>().front();
    RQ_ControlArray* cars = RQ_ControlArray::byType(RQ_ControlArray::Type::Car);
    ASSERT_TRUE(spot && cars);
    const Vec3 p = spot->transform()->position();
    // The traffic spawners would take the freed car back out of the pool for the street ahead of
    // the camera; this is about the parking spot alone.
    std::vector<RQ_TrafficSpawner*> spawners = ai_test::StopTraffic(w());
    struct Restore {
        std::vector<RQ_TrafficSpawner*>& list;
        ~Restore() {
            for (RQ_TrafficSpawner* s : list) s->SetEnabled(true);
        }
    } restore{spawners};
    // No player camera here: the first camera's position is the test's to say.
    RQ_Game_Camera::firstCam = nullptr;
    RQ_Game_Camera::firstCamPos = p + Vec3(0, 2, 60);
    RQ_Game_Camera::firstCamDir = {0, 0, -1};
    spot->state = RQ_Spawn::State::WillCreate;
    spot->skipCount = 0;
    tw_->Step(2);
    ASSERT_EQ(spot->state, RQ_Spawn::State::Created);
    ASSERT_EQ(cars->used_items.size(), 1u);
    RQ_TrafficItem* item = cars->used_items[0].get();
    RQ_CarControl* car = item->control->ToCar();
    ASSERT_NE(car, nullptr);
    tw_->Step(60);
    // The car stands on the yard where the spot is, facing the spot's way.
    const Vec3 at = car->transform()->position();
    EXPECT_LT(Vec2(at.x - p.x, at.z - p.z).Magnitude(), 0.5f);
    EXPECT_NEAR(at.y - car->buttomY, p.y, 0.3f);
    EXPECT_GT(Vec3::Dot(car->transform()->forward(), spot->transform()->forward()), 0.99f);
    // Far away, it goes back to the pool after a little while.
    RQ_Game_Camera::firstCamPos = p + Vec3(0, 2, 400);
    tw_->Step(120);
    EXPECT_FALSE(item->object()->activeSelf());
    EXPECT_EQ(cars->free_items.size(), 1u);
}

TEST_F(City, ABuildingsRoofIsCulledWithTheBuilding) {
    // The player camera culls still scenery at its own distance: a roof on another layer than its
    // building would float on in the distance after the building is gone.
    int roofs = 0;
    for (eng::MeshRenderer* r : w().Find("Blocks")->GetComponentsInChildren<eng::MeshRenderer>()) {
        if (r->object()->name != "Roof") continue;
        const eng::Transform* building = r->transform()->parent();
        ASSERT_NE(building, nullptr);
        EXPECT_EQ(r->object()->layer(), building->object()->layer()) << eng::PathOf(r->object());
        ++roofs;
    }
    EXPECT_GT(roofs, 800);
}
