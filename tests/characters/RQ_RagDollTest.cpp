// The ragdoll: bone hits, going limp, coming to rest, turning and standing up, the fake death.
#include <gtest/gtest.h>

#include "characters/OnFootSupport.h"
#include "platform/animation/Animator.h"
#include "platform/core/Layers.h"

namespace eng::test {

using But = RQ_InputControl::But;
using CarState = RQ_PlayerControl::CarState;

namespace {

// Null comes back both when the rig has no such bone and when the bone carries no item, so callers
// need a single check.
RQ_RagDoll::RagDoll_Item* Item(RQ_PlayerControl* p, HumanBone role) {
    Transform* t = p->animator->GetBoneTransform(role);
    return t ? t->object()->GetComponent<RQ_RagDoll::RagDoll_Item>() : nullptr;
}

// Every bone's body (the person's own body left out).
std::vector<Body*> Bones(RQ_PlayerControl* p) {
    std::vector<Body*> v;
    // bodyes holds the person's own body beside the bones, which is why its size is the rig's bone
    // count plus 1.
    for (const auto& r : p->ragdoll->bodyes)
        if (Body* b = r.get(); b && b != p->body.get()) v.push_back(b);
    return v;
}

}  // namespace

TEST(RQ_RagDoll, EveryBoneCarriesAHitReceiver) {
    OnFootWorld w(true);
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    EXPECT_EQ(p->ragdoll->bodyes.size(), PersonRig::Bones().size() + 1);
    for (const auto& b : PersonRig::Bones()) {
        HumanBone role;
        ASSERT_TRUE(HumanBoneFromName(b.name, role));
        EXPECT_NE(Item(p, role), nullptr) << b.name;
    }
    EXPECT_EQ(p->ragdoll->rootBodyParts.get(), Item(p, HumanBone::Hips));
    EXPECT_FALSE(p->ragdoll->enabled());
}

struct ShotCase {
    HumanBone bone;
    float factor;
};

class RagDollShot : public ::testing::TestWithParam<ShotCase> {};

TEST_P(RagDollShot, TheBoneScalesTheHit) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    RQ_RagDoll::RagDoll_Item* item = Item(p, GetParam().bone);
    ASSERT_NE(item, nullptr);
    RQ_ImpactHandler::Data d;
    d.impVal = 1000;
    d.type = RQ_ImpactHandler::Type::Shot;
    d.pos = item->transform()->position();
    // Impact scales the data in place, which is why impVal is read back from the same d
    // afterwards.
    item->Impact(d);
    EXPECT_NEAR(d.impVal, 1000 * GetParam().factor, 1e-3f);
    // The scaled hit is what the person takes.
    const float v = 1000 * GetParam().factor;
    // Only a hit above 1100 does harm. The head turns 1000 into 2000: (2000 - 900) / 800 is 1.375,
    // held to 1, so 100 damage against 85 live leaves 0. The chest's 800, the highest of the other
    // rows, leaves live at 85 and the person standing.
    const int damage = v > 1100 ? int(Clamp01((v - 900) / 800) * 100) : 0;
    EXPECT_EQ(p->live(), std::max(85 - damage, 0));
    EXPECT_EQ(p->ragdoll->isRagdolled, v > 1100);
}

INSTANTIATE_TEST_SUITE_P(Bones, RagDollShot,
                         ::testing::Values(ShotCase{HumanBone::Head, 2}, ShotCase{HumanBone::LeftLowerArm, 0.2f},
                                           ShotCase{HumanBone::RightUpperArm, 0.3f}, ShotCase{HumanBone::Hips, 0.7f},
                                           ShotCase{HumanBone::Chest, 0.8f}, ShotCase{HumanBone::LeftUpperLeg, 0.4f},
                                           ShotCase{HumanBone::RightLowerLeg, 0.3f},
                                           ShotCase{HumanBone::LeftFoot, 0.5f}));

TEST(RQ_RagDoll, LimpBonesAreFreeBodiesAnimatedOnesAreRayTargets) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    const int rayCast = Layers::NameToLayer("RayCast");
    for (Body* b : Bones(p)) {
        EXPECT_TRUE(b->isKinematic());
        EXPECT_EQ(b->object()->layer(), rayCast);
    }
    // The launch velocity has to be set before going limp, since the bones take it from here; 2
    // m/s goes in and more than 1 must be left after one step.
    p->ragdoll->velocity_when_ragdolled = {0, 0, 2};
    p->ragdoll->Ragdoled();
    EXPECT_TRUE(p->body_collider->isTrigger());
    EXPECT_FALSE(p->animator->enabled());
    EXPECT_TRUE(p->ragdoll->isUsed());
    w.tw.Step(1);
    for (Body* b : Bones(p)) {
        EXPECT_FALSE(b->isKinematic());
        EXPECT_EQ(b->object()->layer(), 0);
        EXPECT_GT(b->velocity().z, 1);  // launched with the person's recent velocity
    }
}

TEST(RQ_RagDoll, GoingLimpIsRefusedInEveryCarState) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    for (CarState s : {CarState::CarStartEnter, CarState::InCar, CarState::StartCarExit, CarState::StartExit_Window}) {
        p->carState = s;
        p->ragdoll->Ragdoled();
        EXPECT_FALSE(p->ragdoll->isRagdolled) << EnumName(s);
    }
}

TEST(RQ_RagDoll, StandsUpOnlyBelow04msWithTheHeadCountedAtHalf) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    RQ_RagDoll* r = p->ragdoll.get();
    r->Ragdoled();
    w.tw.Step(1);
    Transform* head = r->Head.get();
    // The head is among the bones, so its own speed is written after the loop, which would
    // otherwise overwrite it. The person's body is set to rest so that it does not raise the
    // maximum.
    auto setAll = [&](float bones, float headSpeed) {
        p->body->SetVelocity(Vec3::Zero());
        for (Body* b : Bones(p)) b->SetVelocity({bones, 0, 0});
        head->object()->GetComponent<Body>()->SetVelocity({headSpeed, 0, 0});
    };
    // The head counts 0.25 here and the other bones 0.5, which is above 0.4. FixedUpdatePreCam is
    // called directly, so no physics step changes the speeds in between.
    setAll(0.5f, 0.5f);  // sliding down a slope
    EXPECT_NEAR(r->GetMaxBodyVelocity(), 0.5f, 1e-4f);
    r->FixedUpdatePreCam(nullptr);
    EXPECT_TRUE(r->isRagdolled);
    // 0.7 at the head counts as 0.35 and beats the 0.3 of the rest, yet stays below 0.4; at full
    // weight it would keep the person down.
    setAll(0.3f, 0.7f);  // only the head swings
    EXPECT_NEAR(r->GetMaxBodyVelocity(), 0.35f, 1e-4f);
    r->FixedUpdatePreCam(nullptr);
    EXPECT_FALSE(r->isRagdolled);
    EXPECT_TRUE(r->isBlendFromRagDollToAnim);
    EXPECT_FALSE(r->isAnimStandUpEnd);
    EXPECT_TRUE(p->animator->enabled());
}

// Lying face down or up with the head toward +x: the root turns toward or away from the head.
class RagDollFacing : public ::testing::TestWithParam<bool> {};

TEST_P(RagDollFacing, TheRootTurnsByHowTheBodyLies) {
    const bool faceUp = GetParam();
    OnFootWorld w(true);  // its state machine runs with no camera looking only on the rig (no renderer)
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    RQ_RagDoll* r = p->ragdoll.get();
    r->Ragdoled();
    w.tw.Step(1);
    // Points the hips' forward at the sky or the ground and their up axis along +x, which lays the
    // head toward +x.
    r->Hips->SetRotation(Quat::LookRotation(faceUp ? Vec3::Up() : Vec3::Down(), Vec3::Right()));
    ASSERT_EQ(r->isLookUp(), faceUp);
    r->Standup();
    const Vec3 f = p->transform()->forward();
    EXPECT_NEAR(f.x, faceUp ? -1 : 1, 1e-3f);
    EXPECT_NEAR(p->cur_dir.x, faceUp ? -1 : 1, 1e-3f);
    EXPECT_NEAR(p->transform()->up().y, 1, 1e-3f);
    // The sign picks the stand-up state, and the value is back at 0 once that state runs.
    EXPECT_EQ(p->animator->GetInteger("RagDoll_Up"), faceUp ? 1 : -1);
    // The stand-up state takes over, starts the 0.7 s blend back and ends the stand-up.
    w.tw.Step(2);
    EXPECT_EQ(p->animator->CurrentStateName(), faceUp ? "StandUpFaceUp" : "StandUpFaceDown");
    EXPECT_EQ(p->animator->GetInteger("RagDoll_Up"), 0);
    EXPECT_GT(r->AnimStandUpStartedTime, 0);
    // Two ends are awaited in turn: the blend, after which the component is off, and then the
    // stand-up, after which the ragdoll counts as not used.
    ASSERT_TRUE(w.StepUntil([&] { return !r->isBlendFromRagDollToAnim; }, 60));
    EXPECT_FALSE(r->enabled());
    ASSERT_TRUE(w.StepUntil([&] { return r->isAnimStandUpEnd; }, 120));
    EXPECT_TRUE(r->isNotUsed());
}

INSTANTIATE_TEST_SUITE_P(FaceUpOrDown, RagDollFacing, ::testing::Bool());

TEST(RQ_RagDoll, AKnockedPersonLiesStillThenStandsAndWalksAgain) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    p->ragdoll->velocity_when_ragdolled = {3, 1, 0};
    p->ragdoll->Ragdoled();
    ASSERT_TRUE(w.StepUntil([&] { return !p->ragdoll->isRagdolled; }, 600));
    // The person's root has to follow the thrown body, or standing up would jump back to the
    // starting place.
    EXPECT_GT(p->transform()->position().x, 1);
    ASSERT_TRUE(w.StepUntil([&] { return p->isCanMove(); }, 200));
    EXPECT_NEAR(p->transform()->position().y, 0, 0.05f);
    EXPECT_FALSE(p->body_collider->isTrigger());
}

TEST(RQ_RagDoll, TheDeadStayLimpUntilTheHospital) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    p->SetLive(0);
    p->ragdoll->Ragdoled();
    w.tw.Step(300);
    EXPECT_TRUE(p->ragdoll->isRagdolled);
    // This speed would let a living person stand up, so it is the live of 0 that keeps the body
    // down.
    EXPECT_LT(p->ragdoll->GetMaxBodyVelocity(), 0.4f);
    EXPECT_FALSE(p->animator->enabled());
    // ToHospital ends the limp state at once: no step runs before the checks, and no stand-up is
    // left to wait for.
    p->physics->ToHospital();
    EXPECT_EQ(p->live(), 100);
    EXPECT_FALSE(p->ragdoll->isRagdolled);
    EXPECT_TRUE(p->ragdoll->isNotUsed());
    EXPECT_TRUE(p->animator->enabled());
    EXPECT_FALSE(p->body_collider->isTrigger());
}

TEST(RQ_RagDoll, AFaintLastsUntilAnActionIsPressed) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    p->Faint();
    EXPECT_TRUE(p->ragdoll->is_faint());
    EXPECT_TRUE(p->ragdoll->isRagdolled);
    w.tw.Step(240);
    EXPECT_TRUE(p->ragdoll->isRagdolled);  // at rest, still down
    w.Press(p, But::Human_Jump);
    EXPECT_FALSE(p->ragdoll->is_faint());
    // The body had 240 steps to come to rest, so once the faint is lifted a few more are enough.
    EXPECT_TRUE(w.StepUntil([&] { return !p->ragdoll->isRagdolled; }, 10));
}

}  // namespace eng::test
