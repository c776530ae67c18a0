// The walking character: hits, health, weapon choice, jumps and the seat hand-over.
#include <gtest/gtest.h>

#include "characters/OnFootSupport.h"
#include "characters/RQ_PlayerHead.h"
#include "characters/RQ_PlayerSound.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/animation/Animator.h"
#include "platform/core/Random.h"
#include "players/RQ_Cam.h"

namespace eng::test {

using But = RQ_InputControl::But;
using CarState = RQ_PlayerControl::CarState;

// Each companion is counted, not just looked up, because a second copy would still satisfy a plain
// lookup. The clone at the end matters most: it is copied from a person that already has its
// companions, so a start-up that added them unconditionally would leave two of each.
TEST(RQ_PlayerControl, CreationAddsItsCompanionsOnce) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    SceneObject* o = p->object();
    EXPECT_EQ(o->GetComponents<RQ_PlayerPhysics>().size(), 1u);
    EXPECT_EQ(o->GetComponents<RQ_PlayerEnterTo>().size(), 1u);
    EXPECT_EQ(o->GetComponents<RQ_RagDoll>().size(), 1u);
    EXPECT_EQ(o->GetComponents<RQ_PlayerSound>().size(), 1u);
    EXPECT_NE(o->GetComponent<RQ_PlayerHead>(), nullptr);
    EXPECT_EQ(p->body_collider.get(), o->GetComponent<CapsuleCollider>());
    EXPECT_EQ(p->animator.get(), o->GetComponent<Animator>());
    EXPECT_EQ(p->carState, CarState::None);
    EXPECT_EQ(p->live(), 85);
    EXPECT_TRUE(p->weapones.empty());  // people start unarmed
    // A clone of a live person keeps one of each.
    RQ_PlayerControl* q = w.world().Clone(o, {5, 0, 0}, Quat::Identity())->GetComponent<RQ_PlayerControl>();
    EXPECT_EQ(q->object()->GetComponents<RQ_RagDoll>().size(), 1u);
    EXPECT_EQ(q->object()->GetComponents<RQ_PlayerPhysics>().size(), 1u);
}

// impVal, seated, expected damage, ragdoll, whether the sender may still push the body.
struct HitCase {
    float impVal;
    bool seated;
    int damage;
    bool ragdoll;
    bool bodyImpulse;
};

class PlayerHit : public ::testing::TestWithParam<HitCase> {};

// The damage rises in a straight line from 25 points just above 1100 to 100 at 1700, and a seated
// person counts a tenth of the strength. So 15000 seated counts as 1500, giving 25 + 400 * 0.125 =
// 75 points, and 11010 counts as 1101, giving 25. Health starts at 85 and stops at 0, which is why
// a hit of 100 points is compared through std::max.
TEST_P(PlayerHit, StrengthGivesRagdollAndDamage) {
    const HitCase c = GetParam();
    OnFootWorld w;
    RQ_CarControl* car = c.seated ? w.Car({5, 0, 0}) : nullptr;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    // The person has to be seated before the hit, because Impact judges the strength by the state
    // it finds.
    if (car) p->SetParentControl(car);
    ASSERT_EQ(p->carState, c.seated ? CarState::InCar : CarState::None);
    RQ_ImpactHandler::Data d;
    d.impVal = c.impVal;
    d.pos = p->transform()->position() + Vec3(0, 1, 0);
    d.dir = Vec3(1, 0, 0);
    // Both flags start as true, so a false after the call can only have been written by Impact,
    // which answers its sender through this same struct.
    d.needBodyImpulce = true;
    d.isNeedDefParticles = true;
    p->Impact(d);
    EXPECT_FALSE(d.isNeedDefParticles);
    EXPECT_EQ(d.needBodyImpulce, c.bodyImpulse);
    EXPECT_EQ(p->live(), std::max(85 - c.damage, 0));
    EXPECT_EQ(p->ragdoll->isRagdolled, c.ragdoll);
    EXPECT_EQ(p->carState, c.seated ? CarState::InCar : CarState::None);
    // The ragdoll takes 0.005 of the strength as speed along the hit direction: 1101 gives about
    // 5.5 and 1700 gives 8.5 on x.
    if (c.ragdoll) EXPECT_NEAR(p->ragdoll->velocity_when_ragdolled.x, c.impVal * 0.005f, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, PlayerHit,
                         ::testing::Values(HitCase{1100, false, 0, false, false},   // only the flags
                                           HitCase{1101, false, 25, true, false},   // just above: 25 points
                                           HitCase{1700, false, 100, true, false},  // full damage
                                           HitCase{15000, true, 75, false, true},   // seated: counts 1500
                                           HitCase{11010, true, 25, false, true}));

// A hit of 0 damage has to switch the weapon as well. The gun is selected again before each hit,
// since the previous one has already put the fists back.
TEST(RQ_PlayerControl, EveryHitSwitchesToTheDefaultWeapon) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    TestHandWeapon* fists = TestHandWeapon::Give(p, true);
    TestHandWeapon* gun = TestHandWeapon::Give(p, false);
    for (float dmg : {1.0f, 0.0f}) {
        p->SetSelectWeapone(gun);
        ASSERT_EQ(p->selectWeapone.get(), gun);
        p->MinusLive(p->body_pos, dmg, nullptr);
        EXPECT_EQ(p->selectWeapone.get(), fists) << dmg;
    }
}

// Each hit of 1700 is worth 100 points against a health of 85, so the first one kills. The other
// two reach a person whose health is already 0 and must not raise the shooter's count, which would
// otherwise end at 3.
TEST(RQ_PlayerControl, OnlyTheKillingHitIsCredited) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    RQ_PlayerControl* shooter = w.Person({4, 0, 0});
    for (int i = 0; i < 3; ++i) {
        RQ_ImpactHandler::Data d;
        d.impVal = 1700;
        d.pos = p->body_pos;
        d.whoDidIt = shooter;
        p->Impact(d);
    }
    EXPECT_EQ(p->live(), 0);
    EXPECT_EQ(shooter->kill_count, 1);
}

// The ground contact time is written by hand and DoJump is called with no step in between, so the
// physics cannot refresh it. The limit is strict: a contact 30 ms old is refused and one 29 ms old
// is accepted. DoJump only raises the animator's request; the speed comes later, from the jump
// state.
TEST(RQ_PlayerControl, JumpNeedsGroundWithin30msAndNoJumpRunning) {
    OnFootWorld w(true);  // the jump state runs with no camera looking only on the rig (no renderer)
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    Animator* a = p->animator.get();
    const float now = RQ_Zelqa_Time::Game();
    // Ground contact 30 ms ago: too late.
    p->physics->time_collision_ground = now - 30;
    p->DoJump();
    EXPECT_FALSE(a->GetBool("jump"));
    p->physics->time_collision_ground = now - 29;
    p->DoJump();
    EXPECT_TRUE(a->GetBool("jump"));
    // The jump state starts the jump: 3.5 m/s up, the request cleared.
    const float vy = p->body->velocity().y;
    w.tw.Step(1);
    ASSERT_TRUE(p->isJumping());
    EXPECT_FALSE(a->GetBool("jump"));
    EXPECT_GT(p->body->velocity().y, vy + 2.0f);
    // While it runs another press is ignored, even on the ground.
    p->physics->time_collision_ground = RQ_Zelqa_Time::Game();
    p->DoJump();
    EXPECT_FALSE(a->GetBool("jump"));
    // It lands and ends with its state.
    ASSERT_TRUE(w.StepUntil([&] { return !p->isJumping(); }, 120));
    // Being able to move again is waited for separately, as it may return some steps after the
    // jump itself has ended.
    EXPECT_TRUE(w.StepUntil([&] { return p->isCanMove(); }, 30));
    EXPECT_NEAR(p->transform()->position().y, 0, 0.05f);
}

// The flag is set by hand instead of playing a real fall. A refused selection leaves the current
// weapon as it was, and the gun is selected a second time once the flag is back to true.
TEST(RQ_PlayerControl, GunsWaitForTheStandUpButFistsDoNot) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    TestHandWeapon* fists = TestHandWeapon::Give(p, true);
    TestHandWeapon* gun = TestHandWeapon::Give(p, false);
    p->ragdoll->isAnimStandUpEnd = false;  // standing up
    p->SetSelectWeapone(gun);
    EXPECT_NE(p->selectWeapone.get(), gun);
    p->SetSelectWeapone(fists);
    EXPECT_EQ(p->selectWeapone.get(), fists);
    p->ragdoll->isAnimStandUpEnd = true;
    p->SetSelectWeapone(gun);
    EXPECT_EQ(p->selectWeapone.get(), gun);
}

// The car stands 4 m away, within reach, and the approach begins with the fists in hand. Only the
// change to the gun is then left to explain why both the target car and the automatic walking are
// dropped.
TEST(RQ_PlayerControl, SelectingAGunCancelsTheWayToACar) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({4, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    TestHandWeapon* fists = TestHandWeapon::Give(p, true);
    TestHandWeapon* gun = TestHandWeapon::Give(p, false);
    p->SetSelectWeapone(fists);
    w.Press(p, But::EnterToVehice);
    ASSERT_EQ(p->enterTo->enter_to_control.get(), car);
    p->SetSelectWeapone(gun);
    EXPECT_EQ(p->enterTo->enter_to_control.get(), nullptr);
    EXPECT_FALSE(p->is_use_move_to_point);
}

TEST(RQ_PlayerControl, SeatingMovesTheInputAndLeavingBringsItBack) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({5, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    // The same input object is followed through the whole hand-over. Its current member names the
    // control that receives the buttons: first the person, then the car, then the person again.
    RQ_InputControl* in = p->input.get();
    p->SetParentControl(car);
    EXPECT_EQ(p->carState, CarState::InCar);
    EXPECT_TRUE(p->body_collider->isTrigger());
    EXPECT_EQ(in->current.get(), car);
    EXPECT_TRUE(p->ParentAskCanIUseControl());
    EXPECT_TRUE(p->animator->GetBool("CarIn"));
    // Seating without animation takes the seat pose at once.
    w.tw.Step(1);
    // The seat pose is the place of the car's Enter_Left child, turned from the car's own axes
    // into world axes.
    const Vec3 seat = car->transform()->TransformPoint(car->transform()->Find("Enter_Left")->localPosition());
    EXPECT_LT(Vec3::Distance(p->transform()->position(), seat), 0.05f);
    // The car's exit asks the person, who gets out through the door.
    EXPECT_TRUE(p->ParentSayNeedExit());
    EXPECT_EQ(p->carState, CarState::StartCarExit);
    EXPECT_FALSE(p->ParentAskCanIUseControl());
    // A second request is turned down because the person has already left the InCar state.
    EXPECT_FALSE(p->ParentSayNeedExit());
    ASSERT_TRUE(w.StepUntil([&] { return p->carState == CarState::None; }, 120));
    // Getting out has to undo everything that seating did: the link to the car, the car's list of
    // occupants, the trigger collider and the target of the input. One left behind would keep the
    // person half seated.
    EXPECT_EQ(p->parent_control.get(), nullptr);
    EXPECT_TRUE(car->child_controls.empty());
    EXPECT_FALSE(p->body_collider->isTrigger());
    EXPECT_EQ(in->current.get(), p);
}

TEST(RQ_PlayerControl, HandingInputToAPersonClearsTheCarFieldOfView) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    SceneObject* holder = w.world().CreateObject("Camera Tr");
    RQ_Cam* rig = holder->AddComponent<RQ_Cam>();
    RQ_InputControl* in = RQ_InputControl::Create("Input", RQ_InputControl::Type::Ai, nullptr);
    in->cam = rig;
    // A value other than 0 is needed here, or the reset by SetCurrent could not be seen.
    rig->cam_fov_y = 25;
    in->SetCurrent(p);
    EXPECT_EQ(rig->cam_fov_y, 0);
    // The test stops here if there is no slot, because the lines below index the first one.
    ASSERT_FALSE(rig->slots.empty());
    EXPECT_NEAR(rig->slots[0]->pos.y, 1.78f, 1e-5f);
    EXPECT_NEAR(rig->slots[0]->pos.z, -1.99f, 1e-5f);
    EXPECT_NEAR(rig->slots[0]->fovy, 60, 1e-5f);
}

}  // namespace eng::test
