/*
 * Moves a person from animation to a limp body and back. Ragdoled frees the bones and stops the
 * animator; FixedUpdatePreCam keeps the root with the hips and calls Standup once the bones are
 * slow; Standup stores the limp pose and restarts the animator, and BlendToAnim fades from the
 * stored pose to the animated one. Init must run first, since it fills the handles, the body list
 * and the bone tree the other steps use. Ragdoled enables the component, and the end of the blend
 * disables it again.
 */
#include "characters/RQ_RagDoll.h"

#include <algorithm>
#include <cfloat>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_RagDollAnim.h"
#include "library/RQ_Zelqa_Base.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/animation/Animator.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/physics/Body.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"

using eng::HumanBone;
using eng::Quat;
using eng::Vec3;

namespace {

struct BoneFactor {
    HumanBone role;
    float alpha;
};
// Factors multiply the hit value: a hit of 20 counts 40 on the head and 4 on a lower arm. Bones
// not listed, such as hands and feet, get 0.5 from ShotAlphaFor.
constexpr BoneFactor kBoneFactors[] = {
    {HumanBone::Head, 2.0f},          {HumanBone::LeftUpperLeg, 0.4f},  {HumanBone::RightUpperLeg, 0.4f},
    {HumanBone::LeftLowerLeg, 0.3f},  {HumanBone::RightLowerLeg, 0.3f}, {HumanBone::Hips, 0.7f},
    {HumanBone::Spine, 0.8f},         {HumanBone::Chest, 0.8f},         {HumanBone::LeftUpperArm, 0.3f},
    {HumanBone::RightUpperArm, 0.3f}, {HumanBone::LeftLowerArm, 0.2f},  {HumanBone::RightLowerArm, 0.2f},
};

// Visits a parent before its children. BlendToAnim depends on this order, because setting a
// parent's rotation moves the bones below it.
template <class F>
void ForEachItem(RQ_RagDoll::RagDoll_Item* item, const F& fn) {
    if (!item) return;
    fn(*item);
    for (const auto& c : item->childs) ForEachItem(c.get(), fn);
}

// Whether the transform is one of the skeleton's humanoid bones (the ones the animation poses).
bool IsSkeletonBone(const eng::Animator* anim, const eng::Transform* t) {
    if (!anim || !t) return false;
    for (int i = 0; i < eng::kHumanBoneCount; ++i)
        if (anim->GetBoneTransform(HumanBone(i)) == t) return true;
    return false;
}

}  // namespace

// ---- bone items ---------------------------------------------------------------------------------

void RQ_RagDoll::RagDoll_Item::OnCreate() { BuildTree(); }

void RQ_RagDoll::RagDoll_Item::BuildTree() {
    // Objects still being activated create their items later: the tree is linked here at once.
    tr = transform();
    // Both OnCreate and Init can build the same item, so old links are dropped to avoid listing a
    // child twice.
    childs.clear();
    for (eng::Transform* c : transform()->children()) {
        eng::SceneObject* o = c->object();
        RagDoll_Item* item = o->GetComponent<RagDoll_Item>();
        if (!item) item = o->AddComponent<RagDoll_Item>();
        // A set tr marks an item whose BuildTree has already run, so its subtree is not walked
        // again.
        if (!item->tr) item->BuildTree();
        childs.push_back(item);
    }
}

void RQ_RagDoll::RagDoll_Item::Impact(Data& data) {
    // The value is scaled in place, so the caller's data changes as well: 30 on an upper leg
    // becomes 12.
    data.impVal *= shotAlpha;
    if (RQ_PlayerControl* p = player.get()) p->Impact(data);
}

void RQ_RagDoll::RagDoll_Item::StorePose() {
    if (eng::Transform* t = tr.get()) {
        storedPosition = t->position();
        storedRotation = t->rotation();
    }
}

float RQ_RagDoll::ShotAlphaFor(const eng::Animator* anim, const eng::Transform* bone) {
    if (anim && bone)
        for (const BoneFactor& f : kBoneFactors)
            if (anim->GetBoneTransform(f.role) == bone) return f.alpha;
    return 0.5f;
}

// ---- set-up -------------------------------------------------------------------------------------

void RQ_RagDoll::Init() {
    player = object()->GetComponent<RQ_PlayerControl>();
    RQ_PlayerControl* p = player.get();
    mainBody = p && p->body ? p->body.get() : object()->GetComponent<eng::Body>();
    bodyes.clear();
    for (eng::Body* b : object()->GetComponentsInChildren<eng::Body>(true)) bodyes.push_back(b);
    eng::Animator* a = p ? p->animator.get() : nullptr;
    if (!a) a = object()->GetComponentInChildren<eng::Animator>(true);
    anim = a;
    Hips = a ? a->GetBoneTransform(HumanBone::Hips) : nullptr;
    Head = a ? a->GetBoneTransform(HumanBone::Head) : nullptr;
    if (eng::Transform* hips = Hips.get()) {
        eng::SceneObject* o = hips->object();
        RagDoll_Item* root = o->GetComponent<RagDoll_Item>();
        if (!root) root = o->AddComponent<RagDoll_Item>();
        root->BuildTree();
        rootBodyParts = root;
        // This waits for the finished tree, so that the factor and the owner reach the items on
        // every level.
        ForEachItem(root, [&](RagDoll_Item& item) {
            item.shotAlpha = ShotAlphaFor(a, item.tr.get());
            item.player = p;
        });
    }
    Calls().Add("AnimStandUpStarted", [this] { AnimStandUpStarted(); });
    SetEnabled(false);
    UpBodyes();
}

void RQ_RagDoll::UpBodyes() {
    const int limp = eng::Layers::NameToLayer("Default");
    const int animated = eng::Layers::NameToLayer("RayCast");
    eng::Body* main = mainBody.get();
    for (const auto& r : bodyes) {
        eng::Body* b = r.get();
        if (!b || b == main) continue;
        const int layer = isRagdolled ? limp : animated;
        // A negative layer number leaves the object on its present layer, while the switch between
        // kinematic and dynamic still happens.
        if (layer >= 0) b->object()->SetLayer(layer);
        b->SetKinematic(!isRagdolled);
    }
}

// ---- state --------------------------------------------------------------------------------------

bool RQ_RagDoll::isCanEnable() const {
    const RQ_PlayerControl* p = player.get();
    return !isRagdolled && !(p && p->parent_control);
}

// Ending the faint does not raise the person directly. It only lifts the block in
// FixedUpdatePreCam, which calls Standup once the bones are slow enough.
void RQ_RagDoll::SetIsFaint(bool value) {
    if (value == faint_) return;
    faint_ = value;
    if (value && !isRagdolled) Ragdoled();
}

void RQ_RagDoll::SetRagdolled(bool value) {
    // The flag has to change before UpBodyes, which reads it to choose the layer and the body
    // mode.
    isRagdolled = value;
    if (RQ_PlayerControl* p = player.get()) p->SetBodyAsTrigger(value);
    UpBodyes();
}

void RQ_RagDoll::Ragdoled() {
    RQ_PlayerControl* p = player.get();
    if (p && p->carState != RQ_PlayerControl::CarState::None) return;
    if (p) p->SetSelectWeapone(nullptr);
    SetRagdolled(true);
    if (eng::Animator* a = anim.get()) a->SetEnabled(false);
    // A person knocked over while still getting up drops the running blend, which would otherwise
    // pull the bones away from the physics.
    isBlendFromRagDollToAnim = false;
    isAnimStandUpEnd = false;
    SetEnabled(true);
    eng::Body* main = mainBody.get();
    // The bones have been made dynamic by SetRagdolled above, so the launch velocity can carry
    // them.
    for (const auto& r : bodyes)
        if (eng::Body* b = r.get(); b && b != main) b->SetVelocity(velocity_when_ragdolled);
}

// Returns to animation at once, without a stand-up or a blend. Marking the stand-up as ended makes
// isUsed false.
void RQ_RagDoll::ForceReset() {
    if (isRagdolled) SetRagdolled(false);
    isBlendFromRagDollToAnim = false;
    isAnimStandUpEnd = true;
    SetEnabled(false);
    faint_ = false;
    if (eng::Animator* a = anim.get()) a->SetEnabled(true);
}

void RQ_RagDoll::ResetAnimVariables() {
    if (eng::Animator* a = anim.get()) a->SetInteger("RagDoll_Up", 0);
}

// Clears the request that Standup made and starts the fade; until this stamp is set, BlendToAnim
// holds the full ragdoll pose.
void RQ_RagDoll::AnimStandUpStarted() {
    ResetAnimVariables();
    AnimStandUpStartedTime = eng::Time::Game();
}

float RQ_RagDoll::GetMaxBodyVelocity() const {
    const eng::Transform* head = Head.get();
    float best = 0;
    for (const auto& r : bodyes) {
        const eng::Body* b = r.get();
        if (!b) continue;
        float s = b->velocity().Magnitude();
        // The head counts half, so a slight wobble does not keep the person down: 0.7 m/s counts
        // as 0.35, below kRestSpeed.
        if (head && b->transform() == head) s *= 0.5f;
        best = std::max(best, s);
    }
    return best;
}

bool RQ_RagDoll::isLookUp() const {
    const eng::Transform* h = Hips.get();
    return h && h->forward().y > 0;
}

// ---- the physics step ---------------------------------------------------------------------------

bool RQ_RagDoll::FixedUpdatePreCam(RQ_Control* parent) {
    RQ_PlayerControl* p = player.get();
    if (isRagdolled) {
        if (!faint_ && GetMaxBodyVelocity() < kRestSpeed) Standup();
        // Tested again because Standup may just have ended the limp state, and it places the root
        // itself.
        if (isRagdolled) {
            if (eng::Body* m = mainBody.get()) RQ_Zelqa_Help::ResetForces(m);
            if (eng::Transform* h = Hips.get()) {
                const Vec3 hp = h->position();
                // Moving the root carries the hips along, so their world position is saved and put
                // back. With the hips at height 1.2 the root goes to 0.2 and the hips return to
                // 1.2.
                transform()->SetPosition(hp - Vec3(0, 1, 0));
                h->SetPosition(hp);
            }
        }
    } else if (parent) {
        // With a parent its velocity is taken as it is; on foot each axis goes through FloatStep
        // against the person's own. Neither runs while limp, so the launch velocity is kept.
        velocity_when_ragdolled = parent->body_linearW;
    } else if (p) {
        const Vec3 v = p->body_linearW;
        velocity_when_ragdolled.x = RQ_Zelqa_Base::FloatStep(velocity_when_ragdolled.x, v.x, 0.1f, 0.1f);
        velocity_when_ragdolled.y = RQ_Zelqa_Base::FloatStep(velocity_when_ragdolled.y, v.y, 0.1f, 0.1f);
        velocity_when_ragdolled.z = RQ_Zelqa_Base::FloatStep(velocity_when_ragdolled.z, v.z, 0.1f, 0.1f);
    }
    return isUsed();
}

// ---- standing up --------------------------------------------------------------------------------

void RQ_RagDoll::Standup() {
    RQ_PlayerControl* p = player.get();
    // A dead person stays limp, however still the bones are.
    if (p && p->live() <= 0) return;
    eng::Transform* hips = Hips.get();
    // Read before the root is turned and the animator is back, while the hips still show how the
    // body came to rest.
    const bool faceUp = isLookUp();
    SetRagdolled(false);
    RotateBodyToRightDirection();
    AnimStandUpStartedTime = 0;
    isBlendFromRagDollToAnim = true;
    // The pose is stored after the root has turned and before the animator is enabled, which would
    // overwrite it with animation.
    ForEachItem(rootBodyParts.get(), [](RagDoll_Item& item) { item.StorePose(); });
    if (hips) {
        ragdolledHipPosition = hips->position();
        transform()->SetPosition(ragdolledHipPosition);
        hips->SetPosition(ragdolledHipPosition);
    }
    if (eng::Animator* a = anim.get()) {
        a->SetEnabled(true);
        for (RQ_RagDollAnim* b : a->GetBehaviours<RQ_RagDollAnim>()) b->SetRagDoll(this);
        a->SetInteger("RagDoll_Up", faceUp ? 1 : -1);
    }
}

void RQ_RagDoll::RotateBodyToRightDirection() {
    eng::Transform* hips = Hips.get();
    eng::Transform* head = Head.get();
    if (!hips || !head) return;
    Vec3 d = head->position() - hips->position();
    d.y = 0;
    // A head straight above the hips leaves no ground direction, so the root's own forward is
    // used, and the world's forward if that is vertical too.
    if (d.SqrMagnitude() < 1e-10f) d = transform()->forward();
    d.y = 0;
    d = d.SqrMagnitude() > 1e-10f ? d.Normalized() : Vec3::Forward();
    // On the back the person faces the feet, on the belly the head. With the head 1 m along +x
    // from the hips, lying face up gives a heading of -x.
    if (isLookUp()) d = -d;
    // The hips hang below the root, so their world pose is saved and restored to keep the lying
    // body still while the root turns.
    const Vec3 hipsPos = hips->position();
    const Quat hipsRot = hips->rotation();
    transform()->SetRotation(RQ_Zelqa_Help::FromAxes(Vec3::Cross(Vec3::Up(), d), Vec3::Up(), d));
    hips->SetPositionAndRotation(hipsPos, hipsRot);
    if (RQ_PlayerControl* p = player.get()) p->cur_dir = d;
}

void RQ_RagDoll::SetAnimStandUpEnd() {
    isAnimStandUpEnd = true;
    RQ_PlayerControl* p = player.get();
    if (RQ_InputControl* in = p ? p->input.get() : nullptr)
        if (RQ_Cam* rig = in->cam.get()) rig->ApplyBlend(300, true, false);
}

// ---- the blend back -----------------------------------------------------------------------------

void RQ_RagDoll::BlendToAnim() {
    if (!isBlendFromRagDollToAnim) return;
    float amount = 1;
    // An amount of 1 is the ragdoll pose and 0 the animation. At the default 0.7 s, 0.35 s after
    // the stand-up state starts gives 0.5.
    if (AnimStandUpStartedTime > 0)
        amount = eng::Clamp01(1 - (eng::Time::Game() - AnimStandUpStartedTime) / ragdollToMecanimBlendTime);
    eng::Animator* a = anim.get();
    if (eng::Transform* hips = Hips.get(); hips && rootBodyParts) {
        const Vec3 animated = hips->position();
        // Only the hips have their position blended; the other bones follow through rotations.
        // Stored height 0.2 and animated height 1.0 give 0.6 at an amount of 0.5.
        hips->SetPosition(animated + (rootBodyParts->storedPosition - animated) * amount);
    }
    // The animated pose is read whole before any bone moves, then set parents first.
    ForEachItem(rootBodyParts.get(), [&](RagDoll_Item& item) {
        if (eng::Transform* t = item.tr.get()) item.animatedRotation = t->rotation();
    });
    ForEachItem(rootBodyParts.get(), [&](RagDoll_Item& item) {
        eng::Transform* t = item.tr.get();
        // Transforms that are not humanoid bones keep their local pose and just follow their
        // parents.
        if (!t || !IsSkeletonBone(a, t)) return;
        t->SetRotation(Quat::Slerp(item.animatedRotation, item.storedRotation, amount));
    });
    // The clamp brings the amount to exactly 0, so this test does become true; disabling the
    // component then ends these late updates.
    if (amount < FLT_MIN) {
        SetEnabled(false);
        isBlendFromRagDollToAnim = false;
    }
}

void RQ_RagDoll::OnLateUpdate() {
    // The blend runs before the camera call, so the camera works with this frame's finished pose.
    BlendToAnim();
    RQ_PlayerControl* p = player.get();
    if (RQ_InputControl* in = p ? p->input.get() : nullptr)
        if (RQ_Cam* rig = in->cam.get()) rig->LateUpdateFromRagDoll();
}

QV_COMPONENT(RQ_RagDoll);
static const bool qv_registered_RagDollItem [[maybe_unused]] =
    ::eng::RegisterComponentName(::eng::TypeOf<RQ_RagDoll::RagDoll_Item>(), "RQ_RagDoll.RagDoll_Item");
