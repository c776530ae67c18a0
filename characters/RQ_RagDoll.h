#pragma once
// Switches a person between animation and physics. Knocked over, the person goes limp: every bone
// becomes a free body launched with the person's recent velocity. Once the bones have come to
// rest the root turns to the way the body lies, a stand-up animation (face up or face down)
// starts and the bones blend from the ragdoll pose back into the animation over 0.7 s. Every bone
// also receives hits with its own damage factor (head shots count double), and the fake death
// of the action wheel is a ragdoll that does not get up until an action is pressed.
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "players/RQ_ImpactHandler.h"

namespace eng {
class Animator;
class Body;
}  // namespace eng

class RQ_Control;
class RQ_PlayerControl;

class RQ_RagDoll : public eng::Component {
public:
    // A hit receiver on every bone from the hips down the tree.
    class RagDoll_Item : public RQ_ImpactHandler {
    public:
        eng::Ref<eng::Transform> tr;
        eng::Vec3 storedPosition;
        eng::Quat storedRotation;
        std::vector<eng::Ref<RagDoll_Item>> childs;
        float shotAlpha = 0.5f;  // damage factor of the bone
        eng::Ref<RQ_PlayerControl> player;

        void OnCreate() override;
        // Puts an item on every child transform, down the tree, and links them.
        void BuildTree();
        // Scales the hit by the bone's factor and hands it to the person.
        void Impact(Data& data) override;
        void StorePose();

        eng::Quat animatedRotation;  // scratch of the blend back: the animation's world rotation
    };

    eng::Ref<RQ_PlayerControl> player;
    std::vector<eng::Ref<eng::Body>> bodyes;  // every body of the person, the main one included
    eng::Ref<eng::Body> mainBody;
    bool isRagdolled = false;
    float ragdollToMecanimBlendTime = 0.7f;  // s
    bool isBlendFromRagDollToAnim = false;
    bool isAnimStandUpEnd = true;
    eng::Ref<eng::Transform> Hips;
    eng::Ref<eng::Transform> Head;
    eng::Vec3 velocity_when_ragdolled;
    float AnimStandUpStartedTime = 0;  // engine seconds; 0 until the stand-up state starts
    eng::Vec3 ragdolledHipPosition;
    eng::Ref<RagDoll_Item> rootBodyParts;
    eng::Ref<eng::Animator> anim;

    static constexpr float kRestSpeed = 0.4f;  // m/s

    static void Describe(eng::Fields& f) { Component::Describe(f); }

    void Init();
    // Goes limp (refused in any car state).
    void Ragdoled();
    bool isCanEnable() const;
    bool isNotUsed() const { return !isRagdolled && isAnimStandUpEnd; }
    bool isUsed() const { return !isNotUsed(); }
    bool is_faint() const { return faint_; }
    void SetIsFaint(bool value);
    void SetRagdolled(bool value);
    void ForceReset();
    void ResetAnimVariables();
    void AnimStandUpStarted();
    float GetMaxBodyVelocity() const;
    bool isLookUp() const;
    // Each physics step before the person feeds its camera; answers isUsed.
    bool FixedUpdatePreCam(RQ_Control* parent);
    void Standup();
    void RotateBodyToRightDirection();
    // Runs after all per-frame updates while the blend back runs.
    void BlendToAnim();
    void SetAnimStandUpEnd();
    // Layer "Default" and dynamic while limp, "RayCast" and kinematic while animated.
    void UpBodyes();

    // Damage factor of a bone by its humanoid role (0.5 for any other bone).
    static float ShotAlphaFor(const eng::Animator* anim, const eng::Transform* bone);

    void OnLateUpdate() override;

private:
    bool faint_ = false;
};
