#pragma once
// The walking character: the local player on foot and every pedestrian. An input drives it as it
// drives a car, and while it sits in a car it is that car's child control. It owns the relation
// to cars (carState), adds its companions at creation (physics, car entering, ragdoll, head,
// footsteps), runs the on-foot physics step, feeds the camera rig, turns actions into jumps, car
// entering and weapon use, and turns hits into ragdoll, sound and health loss.
#include <cstdint>
#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "players/RQ_Control.h"

namespace eng {
class Animator;
class Collider;
}  // namespace eng

class RQ_PlayerEnterTo;
class RQ_PlayerPhysics;
class RQ_RagDoll;

class RQ_PlayerControl : public RQ_Control {
public:
    // Relation to a car.
    enum class CarState : int32_t {
        None = 0,
        CarStartEnter = 1,     // the getting-in animation runs
        InCar = 2,             // seated
        StartCarExit = 3,      // getting out through the door
        StartExit_Window = 4,  // being thrown out through the windscreen
    };

    eng::Ref<RQ_RagDoll> ragdoll;
    CarState carState = CarState::None;
    eng::Ref<eng::Animator> animator;
    eng::Quat cur_cam_dir;                  // the camera rig's facing, copied every physics step on foot
    eng::Vec3 cur_dir{0, 0, 1};             // horizontal facing, unit length
    eng::Vec3 move_to_point;
    bool is_use_move_to_point = false;
    eng::Ref<RQ_PlayerPhysics> physics;
    eng::Ref<RQ_PlayerEnterTo> enterTo;
    eng::Ref<eng::Collider> body_collider;  // the capsule; a trigger while seated or limp
    float beginJumpTime = 0;                // game ms; 0 when not jumping

    static void Describe(eng::Fields& f) { RQ_Control::Describe(f); }

    // Overrides of the controllable actor, in its slot order.
    void Impact(Data& data) override;
    void EventButStart(RQ_InputControl::But but, RQ_InputControl* in) override;
    void SetInputState(RQ_InputControl* newInput) override;
    void OnCreate() override;
    void SetParentControl(RQ_Control* newParent) override;
    bool ParentSayNeedExit() override;
    void ContolFallDown() override;
    bool ParentAskCanIUseControl() override;
    void SetMoveToPoint(bool enable, eng::Vec3 point, float deadZoneDeg) override;
    void OnFixedStep() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    bool MinusLive(eng::Vec3 pos, float value, RQ_Control* creator) override;
    void ExitFromParent() override;
    bool GetCanKill() override { return true; }
    void SetSelectWeapone(RQ_Weapone* w) override;
    void InitCameras(RQ_Cam* cam) override;

    // cur_dir from the body transform's forward flattened onto the ground (zero when vertical).
    void CurDirByBodyRot();
    void SetBodyAsTrigger(bool on);
    // Back to a plain animation state with the named animation bool set ("ForceIde", "CarIn").
    virtual void ResetAll(const std::string& animBool);
    void UpdateCarWheel() {}
    // The jump state was entered (true) or left (false).
    void AnimJumpBeginOrEnd(bool begin);
    // An enter, exit or windscreen animation has ended.
    void CarEnterOrExit_AnimFinish();
    void DoJump();
    // On the ground within the last 30 ms, not limp or standing up, on foot.
    bool isCanMove() const;
    // Toggles the fake death.
    void Faint();
    // A car near enough to enter.
    bool CanEnterToCar();
    bool isJumping() const;

    // Animation parameters; nothing without a state machine.
    void SetAnimBool(const char* name, bool value);

private:
    void FeedCamera(bool ragdollUsed);
};

QV_ENUM_NAMES(RQ_PlayerControl::CarState, "None", "CarStartEnter", "InCar", "StartCarExit", "StartExit_Window")
