#pragma once
// The neighbour detector of a computer driver: turns the vehicles around it into a side push
// (to_left), a slow-down factor (to_up) and, for the racing look-ahead, obstacle lines of the
// slower vehicles ahead moved forward along their velocity.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Car_CalcMoveTo;
class RQ_Control;
class RQ_InputControl;

class RQ_AI_CollisionWithControls : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_AI_Car_CalcMoveTo> move_to;  // the racing look-ahead on the same object, or none
    float to_left = 0;       // -1..1: up for overlapping vehicles on the left, down on the right
    float to_left_mul = 0.05f;
    float to_up = 1;         // 0..1 speed factor, 1 = no slow-down

    void OnCreate() override;
    // One pass over the other controls (the racing look-ahead calls it while building its lines).
    void UpdateIt();
    // Side push and slow-down from one neighbour closer than 10 m.
    void CaclSides(RQ_Control* own, RQ_Control* other, float cross, float dot, float dist);
    float GetToLeft() const { return to_left * to_left_mul; }
};
