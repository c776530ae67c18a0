#pragma once
// A trigger volume under a control: collects the other controls touching it and answers which
// one lies nearest ahead (traffic slows down behind it, people aim at it).
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Collider;
}

class RQ_Control;

class RQ_ControlTriggers : public eng::Component {
public:
    std::vector<eng::Ref<eng::Collider>> ourColliders;  // the colliders of this object
    eng::Ref<RQ_Control> control;                       // the control among the parents
    std::vector<eng::Ref<RQ_Control>> inside;           // controls touching now (may repeat)

    void OnStart() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    // The nearest control inside a narrow cone ahead (0.9..0.98 over 10 m); dist = 9999 when none.
    RQ_Control* GetForwardNear(float& dist);
    // The same with the wider cone of melee aiming (0.7..0.9 over 25 m).
    RQ_Control* GetForwardNearPlayer(float& dist);

private:
    RQ_Control* ForwardNear(float& dist, float base, float max);
};
