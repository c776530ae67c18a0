// Whole-game runs of people on foot, on the test track and in the city: player 1 walks to a car,
// drives and walks away; a person is run over, lies still and gets up (or stays down when killed);
// a hard crash throws the driver out through the windscreen. On the test track: a dead player
// wakes at the hospital, split-screen players are people of the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/RQ_SpawnPos.h"
#include "platform/animation/Skeleton.h"
#include "platform/core/Random.h"
#include "players/RQ_SplitScreen.h"
#include "scenarios/OnFootSceneSupport.h"

namespace eng::test {

using But = RQ_InputControl::But;
using CarState = RQ_PlayerControl::CarState;

// The same runs on the test track and in the city (with its traffic kept away from the player).
struct SceneCar {
    const char* scene;
    const char* car;   // the parked car walked to
    Vec3 crashFrom;    // where the crash run's car starts, 180 m from a wall ahead
    float crashYaw;
    Vec3 crashPlayer;  // where its driver stands before being seated
};
const SceneCar kSceneCars[] = {
    {"TestTrack", "Saloon", {0, 0, 120}, 180, {-3, 0, 120}},
    // North along the middle north-south street, over the kerb of the outer sidewalk into the
    // city's north wall.
    {"City", "Player Car", {1.75f, 0, 420}, 0, {-1.25f, 0, 420}},
};
std::string SceneName(const ::testing::TestParamInfo<SceneCar>& i) { return i.param.scene; }

class OnFootScenes : public ::testing::TestWithParam<SceneCar> {};

TEST_P(OnFootScenes, WalkToACarDriveAwayAndWalkOff) {
    OnFootScene s(GetParam().scene);
    s.StopTraffic();
    RQ_CarControl* car = s.Car(GetParam().car);
    ASSERT_NE(car, nullptr);
    const Vec3 door = car->transform()->TransformPoint(car->transform()->Find("Enter_Left")->localPosition());
    RQ_PlayerControl* p = s.Player(door + Vec3(0, 0, -20) - Vec3(0, door.y, 0));
    // Walk up to the car.
    s.Key(But::Human_Up, true);
    ASSERT_TRUE(s.StepUntil([&] { return FlatDistance(p->transform()->position(), car->body_pos) < 7; }, 60 * 20));
    s.Key(But::Human_Up, false);
    EXPECT_GT(FlatDistance(p->transform()->position(), door), 5);
    // The enter action walks the rest of the way to the door and gets in.
    s.Tap(But::EnterToVehice);
    ASSERT_TRUE(s.StepUntil([&] { return p->carState == CarState::InCar; }, 60 * 10));
    EXPECT_EQ(s.player->current.get(), car);
    // Drive 100 m and stop.
    const Vec3 start = car->body_pos;
    s.Key(But::Car_Gaz, true);
    ASSERT_TRUE(s.StepUntil([&] { return FlatDistance(car->body_pos, start) > 100; }, 60 * 30));
    s.Key(But::Car_Gaz, false);
    s.Key(But::Car_Tormoz, true);
    ASSERT_TRUE(s.StepUntil([&] { return car->body_linear.Magnitude() < 0.3f; }, 60 * 15));
    s.Key(But::Car_Tormoz, false);
    // The person rode along on the seat: the hips in the driver's half of the cabin, above the
    // floor and below the roof (not beside the door or over the car).
    EXPECT_LT(FlatDistance(p->transform()->position(), car->body_pos), 2);
    Transform* hips = p->animator->GetBoneTransform(HumanBone::Hips);
    ASSERT_NE(hips, nullptr);
    const Vec3 seat = car->transform()->InverseTransformPoint(hips->position());
    EXPECT_LT(seat.x, -0.15f);
    EXPECT_GT(seat.x, -0.8f);
    EXPECT_GT(seat.y, 0.25f);
    EXPECT_LT(seat.y, 0.9f);
    EXPECT_LT(std::fabs(seat.z), 1.0f);
    // Out through the door, and away on foot.
    s.Tap(But::EnterToVehice);
    ASSERT_TRUE(s.StepUntil([&] { return p->carState == CarState::None; }, 60 * 5));
    EXPECT_EQ(s.player->current.get(), p);
    EXPECT_TRUE(car->child_controls.empty());
    s.Key(But::Human_Up, true);
    s.tw.Step(60 * 3);
    s.Key(But::Human_Up, false);
    EXPECT_GT(FlatDistance(p->transform()->position(), car->body_pos), 3.5f);
    // On its feet on the ground (the road, or a sidewalk it has stepped up onto).
    EXPECT_NEAR(p->physics->distToRayCast, p->physics->capsule.footOffsetY(), 0.05f);
    EXPECT_TRUE(p->isCanMove());
}

// Draws the random numbers afresh from a seed at the end of every step's updates, so the first
// number drawn after the simulation (a contact's damage factor) is the seed's first.
class ReseedBeforeContacts : public Component {
public:
    static constexpr int kTickOrder = 100000;
    uint32_t seed = 1;
    void OnFixedStep() override { Random::InitState(seed); }
};

// The first seed whose first contact factor (0.7..2) is below `below`.
uint32_t SeedForFactor(float below) {
    for (uint32_t s = 1; s < 100000; ++s) {
        Random::InitState(s);
        if (Random::Range(0.7f, 2.0f) < below) return s;
    }
    return 0;
}

// A car driven at a standing person 60 m ahead of it, at 50 km/h.
struct RunOver {
    RunOver(float factorBelow, int live, const SceneCar& c) : s(c.scene) {
        s.StopTraffic();
        car = s.Car(c.car);
        in = RQ_InputControl::Create("Input AI. Saloon", RQ_InputControl::Type::Ai, car);
        const Vec3 at = car->transform()->position();
        victim = s.Person({at.x, 0, at.z + 60});
        victimAt = victim->transform()->position();
        victim->SetLive(live);
        s.tw.Step(5);
        s.world().CreateObject("Reseed")->AddComponent<ReseedBeforeContacts>()->seed = SeedForFactor(factorBelow);
        hit = s.StepUntil([&] {
            // Full throttle up to 50 km/h, then hold it there.
            const float kmh = car->body_linear.z * 3.6f;
            in->SetValExternal(But::Car_Gaz, kmh < 50 ? 1.0f : 0.0f);
            in->SetValExternal(But::Car_Tormoz, kmh > 52 ? 0.3f : 0.0f);
            // The driver holds the line to the person (the car runs along +z).
            const float steer = 0.3f * (car->body_pos.x - victimAt.x) + 2 * car->transform()->forward().x;
            in->SetValExternal(But::Car_Left, std::clamp(steer, 0.0f, 1.0f));
            in->SetValExternal(But::Car_Right, std::clamp(-steer, 0.0f, 1.0f));
            speedAtHit = kmh;
            return victim->ragdoll->isRagdolled;
        }, 60 * 15);
        in->SetValExternal(But::Car_Gaz, 0);
        in->SetValExternal(But::Car_Tormoz, 1);
    }
    OnFootScene s;
    RQ_CarControl* car = nullptr;
    RQ_InputControl* in = nullptr;
    RQ_PlayerControl* victim = nullptr;
    Vec3 victimAt;
    bool hit = false;
    float speedAtHit = 0;
};

TEST_P(OnFootScenes, RunOverAt50AlivePersonLiesStillAndGetsUp) {
    RunOver r(0.72f, 85, GetParam());  // a light factor: hurt, not killed
    ASSERT_TRUE(r.hit);
    EXPECT_NEAR(r.speedAtHit, 50, 6);
    ASSERT_GT(r.victim->live(), 0);
    EXPECT_LT(r.victim->live(), 85);
    // Thrown ahead, at rest, then up on its feet again.
    ASSERT_TRUE(r.s.StepUntil([&] { return !r.victim->ragdoll->isRagdolled; }, 60 * 20));
    EXPECT_GT(r.victim->transform()->position().z, r.victimAt.z + 1);
    ASSERT_TRUE(r.s.StepUntil([&] { return r.victim->ragdoll->isNotUsed(); }, 60 * 5));
    EXPECT_TRUE(r.s.StepUntil([&] { return r.victim->isCanMove(); }, 60));
    r.s.tw.Step(30);
    EXPECT_TRUE(r.victim->isCanMove());
    EXPECT_NEAR(r.victim->physics->distToRayCast, r.victim->physics->capsule.footOffsetY(), 0.05f);  // on its feet
}

TEST_P(OnFootScenes, RunOverAt50KilledPersonStaysLimp) {
    RunOver r(2, 5, GetParam());
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.victim->live(), 0);
    r.s.tw.Step(60 * 8);
    EXPECT_TRUE(r.victim->ragdoll->isRagdolled);
    EXPECT_LT(r.victim->ragdoll->GetMaxBodyVelocity(), 0.4f);
    EXPECT_FALSE(r.victim->animator->enabled());
}

TEST_P(OnFootScenes, AHardCrashAt100ThrowsTheDriverThroughTheWindscreen) {
    const SceneCar& c = GetParam();
    OnFootScene s(c.scene);
    s.StopTraffic();
    RQ_CarControl* car = s.Car(c.car);
    ASSERT_NE(car, nullptr);
    s.tw.Step(1);
    const Quat facing = Quat::Euler(0, c.crashYaw, 0);
    const Vec3 ahead = facing * Vec3::Forward();
    car->Align(c.crashFrom, facing, 3);  // 180 m from the wall, facing it
    RQ_PlayerControl* p = s.Player(c.crashPlayer);
    ASSERT_NE(p, nullptr);
    p->SetParentControl(car);
    ASSERT_EQ(s.player->current.get(), car);
    s.Key(But::Car_Gaz, true);
    bool thrown = false;
    float speed = 0;
    ASSERT_TRUE(s.StepUntil([&] {
        if (p->carState == CarState::StartExit_Window) thrown = true;
        if (!thrown) speed = car->body_linear.z * 3.6f;
        return thrown;
    }, 60 * 30));
    s.Key(But::Car_Gaz, false);
    EXPECT_GT(speed, 95);
    EXPECT_GT(FlatDistance(car->transform()->position(), c.crashFrom), 170);  // at the wall
    // Released into the ragdoll with the car's speed at 5 degrees up.
    ASSERT_TRUE(s.StepUntil([&] { return p->carState == CarState::None; }, 60 * 2));
    EXPECT_TRUE(p->ragdoll->isRagdolled);
    EXPECT_EQ(p->parent_control.get(), nullptr);
    EXPECT_EQ(s.player->current.get(), p);
    const Vec3 v = p->ragdoll->velocity_when_ragdolled;
    EXPECT_GT(v.Magnitude(), 20);
    EXPECT_GT(Vec3::Dot(v, ahead), 20);  // forward of the car
    EXPECT_GT(v.y, 0);
}

INSTANTIATE_TEST_SUITE_P(OnFootScenario, OnFootScenes, ::testing::ValuesIn(kSceneCars), SceneName);

TEST(OnFootScenario, ADeadPlayerWakesAtTheHospitalAfterTheFade) {
    OnFootScene s("TestTrack");
    SceneObject* h = s.world().CreateObject("Hospital");
    h->transform()->SetPosition({30, 0, 30});
    h->AddComponent<RQ_SpawnPos>()->type = RQ_SpawnPos::Type::Hospital;
    RQ_PlayerControl* p = s.Player({0, 0, 40});
    s.tw.Step(10);
    p->MinusLive(p->body_pos, 200, nullptr);
    ASSERT_EQ(p->live(), 0);
    RQ_SplitScreen::Item* pane = s.player->splitItem.get();
    ASSERT_NE(pane, nullptr);
    s.tw.Step(60);  // 1 s: still the death view, not faded
    EXPECT_EQ(pane->fadeState, RQ_SplitScreen::Item::FadeState::Unfaded);
    ASSERT_TRUE(s.StepUntil([&] { return p->live() == 100; }, 60 * 4));
    EXPECT_LT(FlatDistance(p->transform()->position(), {30, 0, 30}), 0.1f);
    EXPECT_EQ(pane->fadeState, RQ_SplitScreen::Item::FadeState::MoveToUnfade);
    EXPECT_TRUE(s.StepUntil([&] { return pane->fadeState == RQ_SplitScreen::Item::FadeState::Unfaded; }, 90));
    EXPECT_TRUE(p->isCanMove());
}

TEST(OnFootScenario, SplitScreenPlayersArePeopleFromThePoolAtTheStartMarkers) {
    OnFootScene s("TestTrack");
    s.tw.Step(2);
    RQ_SplitScreen::me->SetCount(4);
    s.tw.Step(2);
    std::vector<Vec3> at;
    for (int i = 0; i < 4; ++i) {
        RQ_InputControl* in = RQ_SplitScreen::GetUserInputByIndex(i);
        ASSERT_NE(in, nullptr) << i;
        auto* p = dynamic_cast<RQ_PlayerControl*>(in->current.get());
        ASSERT_NE(p, nullptr) << i;
        at.push_back(p->transform()->position());
    }
    // Player 1 on its own marker beside the car, the others each on another marker.
    EXPECT_LT(FlatDistance(at[0], s.world().Find("Start Player 1")->transform()->position()), 0.01f);
    for (int i = 1; i < 4; ++i) {
        bool onMarker = false;
        for (const auto& r : RQ_SpawnPos::instances)
            if (RQ_SpawnPos* m = r.get(); m && m->type != RQ_SpawnPos::Type::Only_Player1)
                onMarker = onMarker || FlatDistance(at[size_t(i)], m->transform()->position()) < 0.01f;
        EXPECT_TRUE(onMarker) << i;
        for (int j = 0; j < i; ++j) EXPECT_GT(FlatDistance(at[size_t(i)], at[size_t(j)]), 1) << i << " " << j;
    }
    // Each stands on the track, ready to walk.
    s.tw.Step(30);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(static_cast<RQ_PlayerControl*>(RQ_SplitScreen::GetUserInputByIndex(i)->current.get())->isCanMove())
            << i;
}

TEST(OnFootScenario, AStartCarGetsThePoolsPersonSeated) {
    OnFootScene s("TestTrack");
    RQ_CarControl* car = s.Car("Saloon");
    Quorvane::g_createControlFrom = car;
    s.tw.Step(3);
    RQ_InputControl* in = RQ_InputControl::GetFirstUser();
    ASSERT_EQ(in->current.get(), car);
    ASSERT_EQ(car->child_controls.size(), 1u);
    auto* p = dynamic_cast<RQ_PlayerControl*>(car->child_controls[0].get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->carState, CarState::InCar);
    EXPECT_TRUE(p->ParentAskCanIUseControl());
}

}  // namespace eng::test
