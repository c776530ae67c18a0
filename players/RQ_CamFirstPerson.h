#pragma once
// The first-person view: puts a player's camera at the eyes of the player's person. The rig adds
// it to the camera holder, disabled, and enables it while its first-person slot is selected.
// The view itself needs the person's head; until a person with a head is followed it places
// nothing and the rig's holder keeps its pose.
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_CamFirstPerson : public eng::Component {
public:
    float pitch = 0;            // look pitch, degrees
    float yaw = 0;              // look yaw, degrees
    eng::Quat cam_rot;          // yaw-only rotation of the view

    // The physics-step part, called by the rig with the followed body's pose.
    void Apply(eng::Vec3 bodyPos, eng::Quat bodyRot, RQ_Control* control, bool forced);
    // Look input forwarded by the rig.
    void turn(float yawSpeed, float pitchSpeed, bool isJoy);
    // Camera placement (after all per-frame updates; the rig runs it again after the ragdoll).
    void PlaceCamera();
};
