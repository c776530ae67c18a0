#pragma once
// Where a traffic car heads and how hard it drives. Once a frame: every tenth call it picks a
// target |speed| + 4 m ahead along its block chain, and every fifth call (the first on the third)
// it sets a gentle throttle, brakes for the nearest vehicle ahead and slows down for the bends
// of its chain (on a long street the gentle throttle reaches 20 m/s, too fast for a turn).
#include <memory>

#include "ai/RQ_CalcWayBlocks.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_InputControl;

class RQ_CalcMoveToAndSpeed : public eng::Component {
public:
    static constexpr float kCruise = 0.3f;  // throttle on a free road
    static constexpr float kBendDecel = 4;  // m/s² a car is planned to slow down by before a bend

    float hand_break = 0;
    float up = 0;         // throttle 0..1
    float val_break = 0;  // brake 0..1
    eng::Ref<RQ_InputControl> input;
    float cur_speed = 0;  // forward speed at the last speed step, m/s
    int count_waite_logik = 2;
    bool isDrawDebug = false;
    eng::Vec2 car_pos, car_dir;
    eng::Vec2 move_to;
    int last_up_inex = 99;
    std::unique_ptr<RQ_CalcWayBlocks> wayBlocks;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("isDrawDebug", &RQ_CalcMoveToAndSpeed::isDrawDebug);
    }

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // The target step (every tenth call, and the first call after creation or enabling).
    void UpdateMoveTo();
    // The speed step (every fifth call, the first on the third).
    void UpSpeed();
    // Slows down behind the nearest vehicle ahead.
    void UpForwardControls();
    // Eases off and brakes ahead of a bend of the chain the car would take too fast.
    void UpBendControls();
    void DrawDebug() const;
};
