#pragma once
// The pedestrian's look-ahead: every tenth call (the first at once) it builds the 20 m guide
// polyline along the walkways and picks the target, inside the inset corridor of its block with
// the obstacle-ray fan, elsewhere 2 m along the polyline.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_AI_CalcWayBlocks;
class RQ_AI_RayTrace;
class RQ_InputControl;

class RQ_AI_Human_CalcMoveTo : public eng::Component {
public:
    static constexpr float kWayLength = 20;  // metres of polyline
    static constexpr float kAheadOutside = 2;  // target along the polyline outside the corridor

    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_AI_RayTrace> ray_trace;
    eng::Ref<RQ_AI_CalcWayBlocks> wayBlocks;
    bool isDrawDebug = false;
    eng::Vec2 car_pos, car_dir;
    eng::Vec2 move_to;
    int last_up_inex = 99;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("isDrawDebug", &RQ_AI_Human_CalcMoveTo::isDrawDebug);
    }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // One call; every tenth computes.
    void Step();
    void Compute();
    // The next call computes.
    void ResetAll() { last_up_inex = 10; }
    void DrawDebug() const;
};
