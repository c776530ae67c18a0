#pragma once
// Walking to a car and getting in: picks the nearest free car, walks the person to the car's door
// point "Enter_Left", waits until the seat is free (a seated occupant is told to get out), starts
// the door and the getting-in animation, and blends the person into the seat over 700 ms.
#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Body;
}

class RQ_Control;
class RQ_PlayerControl;
class RQ_RagDoll;

class RQ_PlayerEnterTo : public eng::Component {
public:
    eng::Ref<RQ_PlayerControl> player;
    eng::Ref<RQ_RagDoll> ragdoll;
    eng::Ref<eng::Body> body;
    eng::Vec3 enter_pos_in_vehice;           // seat point in the car's axes
    eng::Ref<RQ_Control> enter_to_control;   // the car approached; none when none
    float enter_to_control_time = 0;         // game ms: start of the approach, then of the seat blend
    RQ_Zelqa_Node::mTr tr_when_entered;      // the person's world pose when the blend started

    static constexpr float kSearchDist = 8;      // m
    static constexpr float kArriveDist = 0.4f;   // m, on the ground plane
    static constexpr float kCancelAfterMs = 500;
    static constexpr float kSeatBlendMs = 700;

    void Init();
    // The enter action: starts an approach, or cancels a running one after 500 ms.
    void EnterToControl();
    // The car to enter: the nearest free, unlocked, active car within 8 m, or none.
    RQ_Control* CanInterTo();
    void InitInterPos(RQ_Control* car);
    // One approach step (each physics step on foot).
    void UpEnterTo();
    // Tells every seated person to get out; true only when the car has nobody in it.
    bool isFreeAndCanEnter();
    void ResetInterTo();

    // The seat blend, after all per-frame updates while seated.
    void OnLateUpdate() override;
};
