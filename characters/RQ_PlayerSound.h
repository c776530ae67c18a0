#pragma once
// Footsteps: each foot of the animated person plays a step when it has swung forward and starts
// back, at a volume that grows with the stride, with the sound of the surface underfoot.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_PlayerControl;
class RQ_PlayerPhysics;

class RQ_PlayerSound : public eng::Component {
public:
    struct Foot {
        eng::Ref<eng::Transform> footTr;
        eng::Ref<eng::Transform> playerTr;
        float lastZ = 0;       // last forward offset of the foot
        bool canPlay = false;  // armed
        // One frame of the foot; steps through owner.
        void Update(RQ_PlayerSound& owner);
    };

    static constexpr float kArmZ = 0.015f;  // m ahead of the body

    eng::Ref<RQ_PlayerControl> player;
    eng::Ref<RQ_PlayerPhysics> playerPhysics;
    Foot foots[2];  // left, right

    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroy() override;
    // One footstep at pos.
    void Step(eng::Vec3 pos, float volume);
    // The feet (again, after the skeleton changed).
    void FindFeet();
};
