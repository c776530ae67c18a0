// Parking spots and player spawn points.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/PoolSupport.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_Spawn.h"
#include "ai/RQ_SpawnPos.h"
#include "ai/RQ_TrafficItem.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "support/ExpectMath.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

using eng::Quat;
using eng::Vec3;
using State = RQ_Spawn::State;

namespace {

// These tests drive parking spots by camera distance and place players on markers or hospitals.
// The spot tests share this fixture, which holds a pool with one car template and a single spot at
// the origin. They set the spot's state, move the static camera position and call OnUpdate
// directly, then read the state, the skip counter and the pool's used items. The marker tests
// build a world of their own and register markers through the Marker helper. The camera fields are
// static and outlive a test, so the fixture sets the direction and each test sets the position
// before it checks.
struct SpotWorld {
    eng::test::TestWorld tw;
    // Bound from tw, so it must stay declared after it: members are initialised in declaration
    // order.
    eng::World& w = tw.world();
    eng::LogCapture quiet;
    RQ_ControlArray* cars = nullptr;
    RQ_Spawn* spot = nullptr;

    SpotWorld() {
        eng::SceneObject* t = w.CreateTemplate("Parked");
        t->AddComponent<RQ_CarControl>()->CostK = 12;
        cars = ai_test::MakePool(w, RQ_ControlArray::Type::Car, {t->GetComponent<RQ_CarControl>()});
        eng::SceneObject* s = w.CreateObject("Spot");
        // The 45 degree yaw lets a test tell that a car took its rotation from the spot rather
        // than keeping the identity.
        s->transform()->SetPositionAndRotation({0, 0, 0}, Quat::Euler(0, 45, 0));
        s->AddComponent<eng::MeshFilter>();
        s->AddComponent<eng::MeshRenderer>();
        spot = s->AddComponent<RQ_Spawn>();
        RQ_Game_Camera::firstCamDir = {0, 0, 1};
    }
    // One check with the camera d metres away.
    void CheckAt(float d) {
        RQ_Game_Camera::firstCamPos = {d, 0, 0};
        // A previous check leaves a number of frames to skip; clearing it makes the OnUpdate below
        // check the distance at once instead of counting down.
        spot->skipCount = 0;
        spot->OnUpdate();
    }
};

}  // namespace

TEST(RQ_Spawn, ACarAppearsOnlyWhileTheCameraIsBetween50And70Metres) {
    SpotWorld s;
    s.tw.Step();
    EXPECT_EQ(s.spot->object()->GetComponent<eng::MeshRenderer>(), nullptr);  // the editor view goes
    // Set by hand because the choice between creating and skipping is random.
    s.spot->state = State::WillCreate;
    // Both ends of the range are exclusive: exactly 70 and exactly 50 still create nothing.
    for (float d : {110.f, 80.f, 70.f, 50.f, 45.f}) {
        s.CheckAt(d);
        EXPECT_EQ(s.spot->state, State::WillCreate) << d;
    }
    EXPECT_TRUE(s.cars->used_items.empty());
    s.CheckAt(60);
    EXPECT_EQ(s.spot->state, State::Created);
    ASSERT_EQ(s.cars->used_items.size(), 1u);
    RQ_TrafficItem* car = s.cars->used_items[0].get();
    EXPECT_TRUE(car->object()->activeSelf());
    eng::test::ExpectQuat(car->transform()->rotation(), Quat::Euler(0, 45, 0), 1e-5f);
    s.CheckAt(130);
    EXPECT_EQ(s.spot->state, State::Created);
    EXPECT_EQ(s.spot->skipCount, 5);  // checked every 5 frames once its car exists
    // Only past 140 m does the spot forget its car and become undecided again; 130 m above was not
    // enough.
    s.CheckAt(141);
    EXPECT_EQ(s.spot->state, State::Unknow);
}

TEST(RQ_Spawn, ASkippedSpotDecidesAgainOnlyAfterTheCameraWentBeyond140Metres) {
    SpotWorld s;
    s.spot->state = State::WillSkip;
    // 140 itself still counts as near, so the skip decision holds there.
    for (float d : {100.f, 60.f, 119.f, 140.f}) {
        s.CheckAt(d);
        EXPECT_EQ(s.spot->state, State::WillSkip) << d;
    }
    s.CheckAt(141);
    EXPECT_EQ(s.spot->state, State::Unknow);
    // Within 120 m it decides once, one way or the other, about half of the time each way.
    int create = 0;
    for (int i = 0; i < 400; ++i) {
        s.spot->state = State::Unknow;
        s.CheckAt(119);
        ASSERT_TRUE(s.spot->state == State::WillCreate || s.spot->state == State::WillSkip);
        create += s.spot->state == State::WillCreate;
    }
    // Passes for 160 to 240 creations out of 400. A fair choice has a standard deviation of 10, so
    // the margin is four deviations and a chance failure is very rare.
    EXPECT_NEAR(create / 400.0, 0.5, 0.1);
    // Deciding to create takes nothing from the pool; at 119 m the camera is still too far for a
    // car to appear.
    EXPECT_TRUE(s.cars->used_items.empty());
}

TEST(RQ_Spawn, FarSpotsAreCheckedRarely) {
    SpotWorld s;
    s.CheckAt(200);
    EXPECT_EQ(s.spot->skipCount, 230);
    RQ_Game_Camera::firstCamPos = {60, 0, 0};
    s.spot->state = State::WillCreate;
    // The camera is already in range, but each of these 230 calls only uses up one skipped frame;
    // the 231st does the check.
    for (int i = 0; i < 230; ++i) s.spot->OnUpdate();
    EXPECT_EQ(s.spot->state, State::WillCreate);  // still waiting
    s.spot->OnUpdate();
    EXPECT_EQ(s.spot->state, State::Created);
}

TEST(RQ_Spawn, GroundRotationFacesTheMarkerForwardAlongTheSlope) {
    Quat r;
    EXPECT_TRUE(RQ_Spawn::GetRotByNormal({0, 1, 0}, r, Quat::Euler(0, 90, 0)));
    eng::test::ExpectVec(r * Vec3::Forward(), {1, 0, 0}, 1e-5f);
    eng::test::ExpectVec(r * Vec3::Up(), {0, 1, 0}, 1e-5f);
    // On a 45 degree slope rising ahead, the car leans back with it.
    const float h = 0.70710678f;
    // The normal leans towards -z, so the ground rises along +z; h is the square root of one half,
    // which keeps the normal at unit length.
    EXPECT_TRUE(RQ_Spawn::GetRotByNormal({0, h, -h}, r, Quat::Identity()));
    eng::test::ExpectVec(r * Vec3::Up(), {0, h, -h}, 1e-5f);
}

namespace {

RQ_SpawnPos* Marker(eng::World& w, RQ_SpawnPos::Type type, Vec3 pos) {
    eng::SceneObject* o = w.CreateObject("Marker");
    // Inactive while it is set up, so that code run on activation already sees the final type and
    // pose.
    o->SetActive(false);
    // The yaw in degrees equals the x position, so a rotation also tells which marker it came
    // from.
    o->transform()->SetPositionAndRotation(pos, Quat::Euler(0, pos.x, 0));
    o->transform()->SetLocalScale({2, 2, 2});
    auto* m = o->AddComponent<RQ_SpawnPos>();
    m->type = type;
    o->SetActive(true);
    return m;
}

}  // namespace

TEST(RQ_SpawnPos, PlayerOneTakesItsOwnMarkerAndTheOthersShareTheRest) {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    RQ_SpawnPos* one = Marker(w, RQ_SpawnPos::Type::Only_Player1, {1, 0, 0});
    RQ_SpawnPos* a = Marker(w, RQ_SpawnPos::Type::Player_Any, {2, 0, 0});
    RQ_SpawnPos* b = Marker(w, RQ_SpawnPos::Type::Player_Any, {3, 0, 0});
    std::vector<RQ_Control*> players;
    for (int i = 0; i < 4; ++i) players.push_back(w.CreateObject("P")->AddComponent<RQ_PlayerControl>());
    // Differs from the marker's yaw of 1 degree, so the check below shows that only the position
    // is taken over.
    players[0]->transform()->SetRotation(Quat::Euler(0, 33, 0));
    RQ_SpawnPos::InitPos(players[0], true);
    eng::test::ExpectVec(players[0]->transform()->position(), {1, 0, 0}, 0);
    eng::test::ExpectQuat(players[0]->transform()->rotation(), Quat::Euler(0, 33, 0), 1e-6f);  // kept
    for (int i = 1; i < 4; ++i) RQ_SpawnPos::InitPos(players[size_t(i)], false);
    EXPECT_EQ(one->useCount, 1);
    std::vector<int> counts{a->useCount, b->useCount};
    // Which of the two markers serves two players is not fixed, so the counts are compared in
    // sorted order.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    // Players 2 and 3 went to different markers.
    EXPECT_NE(players[1]->transform()->position().x, players[2]->transform()->position().x);
    EXPECT_NE(players[1]->transform()->position().x, 1);
}

TEST(RQ_SpawnPos, WithoutAPlayerOneMarkerTheFirstPlayerTakesTheFirstMarker) {
    eng::test::TestWorld tw;
    Marker(tw.world(), RQ_SpawnPos::Type::Player_Any, {5, 0, 0});
    Marker(tw.world(), RQ_SpawnPos::Type::Player_Any, {6, 0, 0});
    RQ_Control* p = tw.world().CreateObject("P")->AddComponent<RQ_PlayerControl>();
    RQ_SpawnPos::InitPos(p, true);
    EXPECT_EQ(p->transform()->position().x, 5);
}

TEST(RQ_SpawnPos, DeadPlayersComeBackAtTheNearestHospitalOrWhereTheyFell) {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    {
        // No marker exists yet, so the given point comes back with no rotation and unit scale.
        RQ_Zelqa_Node::mTr none = RQ_SpawnPos::NearHospital({7, 8, 9});
        eng::test::ExpectVec(none.pos, {7, 8, 9}, 0);
        eng::test::ExpectQuat(none.rot, Quat::Identity(), 0);
        eng::test::ExpectVec(none.scale, {1, 1, 1}, 0);
    }
    Marker(w, RQ_SpawnPos::Type::Player_Any, {0, 0, 0});
    Marker(w, RQ_SpawnPos::Type::Hospital, {100, 0, 0});
    Marker(w, RQ_SpawnPos::Type::Hospital, {-100, 0, 0});
    // About 22 m from the hospital at -100 and 180 m from the other one. The result carries the
    // marker's yaw and scale as well as its position.
    RQ_Zelqa_Node::mTr near = RQ_SpawnPos::NearHospital({-80, 0, 10});
    eng::test::ExpectVec(near.pos, {-100, 0, 0}, 1e-5f);
    eng::test::ExpectQuat(near.rot, Quat::Euler(0, -100, 0), 1e-5f);
    eng::test::ExpectVec(near.scale, {2, 2, 2}, 0);
    eng::test::ExpectVec(RQ_SpawnPos::NearHospital({90, 0, 0}).pos, {100, 0, 0}, 1e-5f);
}
