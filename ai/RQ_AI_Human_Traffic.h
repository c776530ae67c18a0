#pragma once
// The pedestrian driver in an input's AI slot: it walks its person along the pedestrian route at
// its own pace towards the target of its look-ahead RQ_AI_Human_CalcMoveTo.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Human_CalcMoveTo;
class RQ_AI_Trassa;
class RQ_InputControl;

class RQ_AI_Human_Traffic : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_AI_Human_CalcMoveTo> calc_move_to;
    eng::Ref<RQ_AI_Trassa> trassa;  // the walkway route
    float moveSpeed = 0.7f;         // walking value of the forward action, drawn at every enable

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnFixedStep() override;
    void OnDestroy() override;

    // A new pace: mostly a walk in [0.6, 1.3], one in twenty-five a run in [1.5, 5].
    void DrawPace();
    // The next look-ahead step computes.
    void ResetAll();
    void ForceNextTarget() { ResetAll(); }
    void CurrentChanged() {}
};
