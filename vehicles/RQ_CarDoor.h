#pragma once
// A car door (beside its hinged part): plays the door opening and shutting while someone gets in
// or out, with a pooled copy of the door-animation template.
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include "vehicles/RQ_CarDoorAnim.h"

class RQ_CarDoor : public eng::Component {
public:
    eng::Ref<RQ_CarDoorAnim> anim;  // the door-animation template
    eng::Quat initRot;              // the door's local pose at creation
    eng::Vec3 initPos;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("anim", &RQ_CarDoor::anim);
    }

    void OnCreate() override;
    // isEnter: someone gets in (false: the seated player gets out). Nothing for a door that fell
    // off or has no animation.
    void StartOpen(bool isEnter);
};
