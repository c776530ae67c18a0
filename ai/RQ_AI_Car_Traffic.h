#pragma once
// The traffic-car driver in an input's AI slot: it drives the car along the car traffic route
// with the target and speed its companion RQ_CalcMoveToAndSpeed works out, writing throttle and
// brakes each frame and handing the target to the car each physics step.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa;
class RQ_CalcMoveToAndSpeed;
class RQ_InputControl;

class RQ_AI_Car_Traffic : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_CalcMoveToAndSpeed> calc_move_to;
    eng::Ref<RQ_AI_Trassa> trassa;  // the car traffic route

    void OnCreate() override;
    void OnUpdate() override;
    void OnFixedStep() override;
    void OnDestroy() override;
};
