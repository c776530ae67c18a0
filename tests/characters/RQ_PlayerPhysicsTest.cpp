// On-foot physics: the ground spring, the speed ramp, turning, contact damage and the hospital.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/RQ_SpawnPos.h"
#include "characters/OnFootSupport.h"
#include "frame/RQ_WaterSettings.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Random.h"

namespace eng::test {

using But = RQ_InputControl::But;

// The person starts 0.3 m above the ground and gets 30 steps to drop and settle. After that the
// height is held to 3 cm on each of 60 steps, so a spring that keeps swinging through ground level
// fails even if it ends at the right height.
TEST(RQ_PlayerPhysics, StandingHoldsTheFeetAtTheGround) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0.3f, 0});
    w.tw.Step(30);
    for (int i = 0; i < 60; ++i) {
        w.tw.Step(1);
        ASSERT_NEAR(p->transform()->position().y, 0, 0.03f) << i;
    }
    EXPECT_TRUE(p->isCanMove());
    EXPECT_FALSE(p->physics->isFly());
    // The capsule's lower end sits 0.2 m above the feet.
    auto* cap = p->object()->GetComponent<CapsuleCollider>();
    // Centre 1.0 with half the height, 0.8, puts the capsule from 0.2 m to 1.8 m above the feet;
    // the gap below it is what the spring has to hold open.
    EXPECT_NEAR(cap->height(), 1.6f, 1e-5f);
    EXPECT_NEAR(cap->center().y, 1.0f, 1e-5f);
}

TEST(RQ_PlayerPhysics, AKerbIsClimbedAtMost3cmAStepAndLeftAtMost6cm) {
    OnFootWorld w;
    w.Box("Kerb", {0, 0.05f, 7}, {10, 0.1f, 6});  // from z = 4 to z = 10, 0.1 m high
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    OnFootWorld::Set(p, But::Human_Up, 1);
    OnFootWorld::Set(p, But::Human_Run, 1);
    float last = p->transform()->position().y;
    float maxUp = 0, maxDown = 0;
    bool onTop = false;
    // A person stuck at the kerb leaves the loop after 720 steps and fails the z > 12 check below;
    // one who gets across leaves it at z = 13.
    for (int i = 0; i < 60 * 12 && p->transform()->position().z < 13; ++i) {
        w.tw.Step(1);
        const float y = p->transform()->position().y;
        maxUp = std::max(maxUp, y - last);
        maxDown = std::max(maxDown, last - y);
        const float z = p->transform()->position().z;
        // The window keeps clear of the edges at z = 4 and z = 10, where the height is still
        // changing. onTop proves it was entered; otherwise the height check could be skipped
        // unnoticed.
        if (z > 6 && z < 9) {
            onTop = true;
            EXPECT_NEAR(y, 0.1f, 0.03f) << z;
        }
        last = y;
    }
    EXPECT_TRUE(onTop);
    EXPECT_GT(p->transform()->position().z, 12);
    EXPECT_LE(maxUp, 0.03f + 1e-4f);
    // Stepping down: the spring pulls at most 6 cm, gravity adds a little.
    EXPECT_LE(maxDown, 0.06f + 0.03f);
    EXPECT_NEAR(p->transform()->position().y, 0, 0.03f);
}

TEST(RQ_PlayerPhysics, WithoutInputTheSpeedDropsBy015AndSevenPercent) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    ASSERT_TRUE(p->isCanMove());
    // Each speed is written straight into up_speed and ramped once: 3 gives 3 - 0.15 - 0.21 =
    // 2.64, 1 gives 0.78, and 0.1 would give -0.057, so it must stop at 0 instead of turning
    // negative.
    for (float from : {3.0f, 1.0f, 0.1f}) {
        p->physics->up_speed = from;
        p->physics->UpMoveSpeed(false, false);
        EXPECT_NEAR(p->physics->up_speed, std::max(from - 0.15f - 0.07f * from, 0.0f), 1e-5f) << from;
    }
    // A person who cannot move loses 15 % instead.
    p->physics->time_collision_ground = RQ_Zelqa_Time::Game() - 100;
    // up_speed is set afresh because the loop left it at 0. One call now takes 2 to 2 - 0.15 - 0.3
    // = 1.55, where a person able to move would keep 1.71.
    p->physics->up_speed = 2;
    p->physics->UpMoveSpeed(false, false);
    EXPECT_NEAR(p->physics->up_speed, 2 - 0.15f - 0.3f, 1e-5f);
}

// One stick position and what it must lead to. v and h are signed, from -1 to 1: positive v is
// forward and negative backward, positive h is left and negative right.
struct StickCase {
    float v, h;
    bool run, aims;
    float speed;  // the speed value reached
    float up;     // the animation's "up"
};

class PlayerStick : public ::testing::TestWithParam<StickCase> {};

TEST_P(PlayerStick, TheLargerAxisSetsTheSpeed) {
    const StickCase c = GetParam();
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    if (c.aims) p->SetSelectWeapone(TestHandWeapon::Give(p, false, true));
    OnFootWorld::Set(p, But::Human_Up, std::max(c.v, 0.0f));
    OnFootWorld::Set(p, But::Human_Down, std::max(-c.v, 0.0f));
    OnFootWorld::Set(p, But::Human_Left, std::max(c.h, 0.0f));
    OnFootWorld::Set(p, But::Human_Right, std::max(-c.h, 0.0f));
    OnFootWorld::Set(p, But::Human_Run, c.run ? 1 : 0);
    w.tw.Step(120);
    // The speed and the animation's value are checked apart because they differ while aiming: in
    // both aiming rows up is the speed plus 1, the share of the full side axis.
    EXPECT_NEAR(p->physics->up_speed, c.speed, 1e-4f);
    EXPECT_NEAR(p->animator->GetFloat("up"), c.up, 1e-4f);
}

// Without aiming, a full push of the larger axis counts 1.1: 0.5 with 1 gives 1.1, 0.5 with 0
// gives 0.55. Running forward raises the full push to 5.
INSTANTIATE_TEST_SUITE_P(Axes, PlayerStick,
                         ::testing::Values(StickCase{1, 1, false, false, 1.1f, 1.1f},   // diagonal: not 2.2
                                           StickCase{0.5f, 1, false, false, 1.1f, 1.1f},
                                           StickCase{0.5f, 0, false, false, 0.55f, 0.55f},
                                           StickCase{1, 0, true, false, 5, 5},          // running
                                           StickCase{0, 1, false, true, 0, 1},          // aiming: the side axis strafes
                                           StickCase{-1, 1, false, true, 1.1f, 2.1f}));

TEST(RQ_PlayerPhysics, AimingWalksBackwardsAndStrafes) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    p->SetSelectWeapone(TestHandWeapon::Give(p, false, true));
    const Quat facing = p->transform()->rotation();
    OnFootWorld::Set(p, But::Human_Down, 1);
    OnFootWorld::Set(p, But::Human_Left, 1);
    w.tw.Step(120);
    const Vec3 v = p->body->LocalVelocity();
    EXPECT_LT(v.z, -0.5f);                // backwards at half the forward factor
    EXPECT_NEAR(v.x, -1.6f, 0.05f);       // left strafe
    // Without a camera rig the facing stays where it was.
    EXPECT_GT(Quat::Dot(p->transform()->rotation(), facing), 0.999f);
}

TEST(RQ_PlayerPhysics, TheBodyTurnsTowardTheStickAndNeverSpins) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    OnFootWorld::Set(p, But::Human_Right, 1);  // to the right of the (identity) camera facing
    w.tw.Step(90);
    EXPECT_GT(p->transform()->forward().x, 0.95f);
    EXPECT_GT(p->cur_dir.x, 0.95f);
    // The turn must leave no spin in the body; leftover angular velocity would carry the person
    // past the wanted heading.
    EXPECT_LT(p->body->angularVelocity().Magnitude(), 1e-4f);
    EXPECT_GT(p->transform()->position().x, 1);
}

// Where the contact is (height above the feet), its strength, whether the person is falling.
struct ContactCase {
    float height;
    float impulse;
    bool falling;
    float minDamage, maxDamage;  // 0, 0: none and no ragdoll
};

class PlayerContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(PlayerContact, HardContactsHurtByHeight) {
    const ContactCase c = GetParam();
    OnFootWorld w;
    Random::InitState(7);
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    // The wall spans x = 1.5 to 2.5 and does not reach the person at x = 0. It lends the contact a
    // collider; the collision itself is filled in by hand.
    Collider* wall = w.Box("Wall", {2, 1, 0}, {1, 2, 4})->GetComponent<Collider>();
    // The speed set below is worked back from the wanted impulse: 100 gives 100 / 15 = 6.67 m/s,
    // and 75 * 6.67 * 0.2 is 100 again.
    Collision col;
    col.collider = wall;
    col.thisCollider = p->body_collider.get();
    col.thisBody = p->body.get();
    // |75 kg x closing speed| x 0.2 = impulse.
    col.relativeVelocity = Vec3(-c.impulse / (75 * 0.2f), 0, 0);
    ContactPoint cp;
    cp.point = p->transform()->position() + Vec3(0.3f, c.height, 0);
    cp.normal = Vec3(-1, 0, 0);
    cp.thisCollider = col.thisCollider;
    cp.otherCollider = wall;
    col.contacts.push_back(cp);
    // A fly time of now marks the person as falling. It has to be in place before Contact, which
    // judges the hit by it.
    if (c.falling) p->physics->start_fly_time = RQ_Zelqa_Time::Game();
    p->physics->Contact(col, true);
    const float lost = float(85 - p->live());
    if (c.maxDamage == 0) {
        EXPECT_EQ(lost, 0);
        EXPECT_FALSE(p->ragdoll->isRagdolled);
    } else {
        EXPECT_GE(lost, std::floor(c.minDamage));
        EXPECT_LE(lost, c.maxDamage);
        EXPECT_TRUE(p->ragdoll->isRagdolled);
    }
}

// The rows sit on both sides of each limit. At head height 100 hurts and 90 does not. At the feet
// a falling person's impulse counts a tenth: 700 gives 70 and does nothing, 800 gives 80 and
// hurts, at a base of 20 where the higher contacts have 40.
INSTANTIATE_TEST_SUITE_P(Heights, PlayerContact,
                         ::testing::Values(ContactCase{1.6f, 100, false, 40 * 0.7f, 40 * 2},  // head height: m = 100
                                           ContactCase{1.6f, 90, false, 0, 0},             // not above 90
                                           ContactCase{0, 600, false, 0, 0},               // the feet never hurt
                                           ContactCase{0, 700, true, 0, 0},                // falling: m = 70
                                           ContactCase{0, 800, true, 20 * 0.7f, 20 * 2},   // falling: m = 80
                                           ContactCase{0.4f, 200, false, 40 * 0.7f, 40 * 2}));  // h 0.25: m 100

TEST(RQ_PlayerPhysics, AFootContactIsGround) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    // Clearing the time first makes the later equality the work of Contact. No step runs in
    // between, so the game time read at the end is the one Contact saw.
    p->physics->time_collision_ground = 0;
    Collision col;
    col.collider = w.ground->GetComponent<Collider>();
    col.thisCollider = p->body_collider.get();
    ContactPoint cp;
    cp.point = p->transform()->position() + Vec3(0, 0.1f, 0);
    cp.normal = Vec3::Up();
    col.contacts.push_back(cp);
    p->physics->Contact(col, false);
    EXPECT_EQ(p->physics->time_collision_ground, RQ_Zelqa_Time::Game());
    EXPECT_EQ(p->physics->contactInfo.gameObject.get(), w.ground);
}

TEST(RQ_PlayerPhysics, WalkingSlowlyOffALedgeFallsInsteadOfHangingOnTheEdge) {
    OnFootWorld w;
    w.Box("Ledge", {0, 0.5f, 0}, {6, 1, 6});  // its edge at z = 3, 1 m up
    RQ_PlayerControl* p = w.Person({0, 1, 1});
    ASSERT_NEAR(p->transform()->position().y, 1, 0.03f);
    OnFootWorld::Set(p, But::Human_Up, 1);
    // At walking pace the feet lose the ground with hardly any speed left, and the round end of
    // the capsule comes down on the edge; without a grip there it slides off, slowly (the step
    // keeps no forward speed while the feet have no ground), and the person lands below.
    ASSERT_TRUE(w.StepUntil([&] { return p->transform()->position().y < 0.9f; }, 60 * 4));
    // With the stick released nothing pushes the person on, so reaching the ground shows that the
    // capsule slid off the edge by itself.
    OnFootWorld::Set(p, But::Human_Up, 0);
    EXPECT_TRUE(w.StepUntil([&] { return p->transform()->position().y < 0.05f; }, 60 * 4))
        << "held at " << p->transform()->position().z << " " << p->transform()->position().y;
    w.tw.Step(30);
    EXPECT_TRUE(p->isCanMove());
}

// fallDown is static and outlives a test. SetUp stores it and puts the limit at -8; TearDown puts
// the old value back, which also happens when an ASSERT leaves the test early.
class PlayerFall : public ::testing::Test {
protected:
    void SetUp() override {
        savedFall = RQ_WaterSettings::fallDown;
        RQ_WaterSettings::fallDown = -8;
    }
    void TearDown() override { RQ_WaterSettings::fallDown = savedFall; }
    static RQ_SpawnPos* Hospital(OnFootWorld& w, Vec3 at, float yaw) {
        SceneObject* o = w.world().CreateObject("Hospital");
        o->transform()->SetPositionAndRotation(at, Quat::Euler(0, yaw, 0));
        RQ_SpawnPos* s = o->AddComponent<RQ_SpawnPos>();
        s->type = RQ_SpawnPos::Type::Hospital;
        return s;
    }
    float savedFall = 0;
};

// From (-20, 0, 0) the second hospital is about 14 m away and the first 80 m, so listing the far
// one first rules out a plain pick of the first.
TEST_F(PlayerFall, APlayerBelowTheWaterWakesAtTheNearestHospital) {
    OnFootWorld w;
    Hospital(w, {60, 0, 0}, 0);
    Hospital(w, {-30, 0, 10}, 90);
    RQ_PlayerControl* player = w.Person({-20, 0, 0}, 0, false);
    RQ_InputControl::Create("Player", RQ_InputControl::Type::User, player);
    RQ_PlayerControl* walker = w.Person({20, 0, 0});
    // This takes the starting 85 down to 35, so the 100 awaited below has to come from the
    // hospital's refill.
    player->MinusLive(player->body_pos, 50, nullptr);
    for (RQ_PlayerControl* p : {player, walker}) {
        p->transform()->SetPosition(p->transform()->position() + Vec3(0, -20, 0));
        p->body->SetVelocity({0, -5, 0});
    }
    ASSERT_TRUE(w.StepUntil([&] { return player->live() == 100; }, 3));
    EXPECT_LT(Vec3::Distance(player->transform()->position(), {-30, 0, 10}), 0.1f);
    EXPECT_GT(player->transform()->forward().x, 0.99f);
    EXPECT_EQ(player->live(), 100);
    EXPECT_LT(player->body->velocity().Magnitude(), 1);
    // A pedestrian is left where it fell.
    EXPECT_LT(walker->transform()->position().y, -10);
    w.tw.Step(30);
    EXPECT_TRUE(player->isCanMove());
}

TEST_F(PlayerFall, TheHospitalTakesASeatedPlayerOutOfTheCar) {
    OnFootWorld w;
    Hospital(w, {-30, 0, 10}, 0);
    RQ_CarControl* car = w.Car({5, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    RQ_InputControl* in = RQ_InputControl::Create("Player", RQ_InputControl::Type::User, p);
    p->SetParentControl(car);
    // A precondition: taking a seat moves the input from the person to the car. Without it,
    // finding the input on the person afterwards would prove nothing.
    ASSERT_EQ(in->current.get(), car);
    p->physics->ToHospital();
    EXPECT_EQ(p->carState, RQ_PlayerControl::CarState::None);
    EXPECT_EQ(p->parent_control.get(), nullptr);
    EXPECT_EQ(in->current.get(), p);
    EXPECT_FALSE(p->body_collider->isTrigger());
    EXPECT_LT(Vec3::Distance(p->transform()->position(), {-30, 0, 10}), 0.1f);
}

}  // namespace eng::test
