#pragma once
// The first-person view: puts a player's camera at the eyes of the player's person, on foot and
// seated in a car. The rig adds it to the camera holder, disabled, and enables it exactly while
// its first-person slot is selected; then the rig hands it the look input and the followed pose
// every physics step, and it places the camera itself after all per-frame updates (and again
// after the ragdoll has been posed). Seated, the view rides on the head with a pitch from
// braking and a lean against the turning; on foot it follows the body, which turns with the
// look input; while the person is limp the view is the head's.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Cam;
class RQ_Control;
class RQ_InputControl;
class RQ_PlayerControl;
class RQ_PlayerHead;

class RQ_CamFirstPerson : public eng::Component {
public:
    eng::Ref<RQ_Cam> cam;
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_Control> lastControl;  // a person, or the car a person sits in
    eng::Ref<RQ_PlayerControl> player;
    eng::Ref<RQ_PlayerHead> head;
    float pitch = 0;            // look pitch, degrees, -70..70
    float yaw = 0;              // look yaw, degrees; seated: relative to the head, -120..120
    eng::Quat cam_rot;          // yaw-only rotation of the view
    float timeSwith = 0;        // game ms: start of the 600 ms switch blend; 0 = none
    eng::Quat swithQuat;
    eng::Vec3 lastAngular;      // smoothed angular velocity of the followed control
    eng::Vec3 velocity;         // braking accumulator
    eng::Vec3 lastVel;
    eng::Vec3 curOffset;        // z: forward head pitch from braking, 0..1
    bool isInside = false;      // seated in a car
    bool wasRagdolled = false;
    eng::Quat useFpQ;           // the view rotation in full virtual reality

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override { PlaceCamera(); }

    // The physics-step part, called by the rig with the followed body's pose.
    void Apply(eng::Vec3 bodyPos, eng::Quat bodyRot, RQ_Control* control, bool forced);
    // Look input forwarded by the rig.
    void turn(float yawSpeed, float pitchSpeed, bool isJoy);
    // Camera placement (after all per-frame updates; the rig runs it again after the ragdoll).
    void PlaceCamera();
    void SetYaw(float degrees);
    // Keeps the view heading within 120 degrees of the spine's.
    void FixYawMinMax();

    // The heading of a transform's forward on the ground plane, degrees toward +x from +z.
    static float WorldYaw(const eng::Transform* t);

private:
    void StartSwitchBlend();
};
