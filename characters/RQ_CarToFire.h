#pragma once
// A car's target picker: chooses what the car's weapons aim at (the control's to_fire). Every 5th
// frame (every frame while it holds a target that may still be killed) it scores the race's
// racing rivals ahead of the car and in sight, and takes the nearest. A target the car has been
// firing at during the last second is kept.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_CarToFire : public eng::Component {
public:
    // What the picker knows of one rival.
    struct CarFireTo {
        eng::Ref<RQ_Control> car;       // the rival
        float level = 0;                // last score
        float last_ray_cast_val = 0;    // 1 when the last sight ray reached the rival
        eng::Ref<RQ_Control> ourBody;   // the picker's car (its body is not in the way of the ray)

        // 0 when the rival is no candidate (under 2 m, over 100 m, or more than about 72.5 degrees
        // off the heading, or out of sight), else its ground distance, at least 1.
        float GetLevel(eng::Vec3 sightFrom, eng::Vec2 carPos, eng::Vec2 carDir);
    };

    static constexpr float kMinDist = 2;
    static constexpr float kMaxDist = 100;
    static constexpr float kMinDot = 0.3f;
    static constexpr float kKeepAfterShotMs = 1000;
    static constexpr float kAiBehindPlayers = 10;  // metres of race progress
    static constexpr int kFramesBetween = 5;

    eng::Ref<RQ_Control> car;
    eng::Vec2 cur_dir;
    eng::Vec2 cur_pos;
    eng::Vec3 cur_pos3;
    std::vector<eng::Ref<RQ_Control>> can_use;  // candidates of the last evaluation (first can_use_count)
    int can_use_count = 0;
    int up_count = 0;
    std::unordered_map<RQ_Control*, std::unique_ptr<CarFireTo>> fire_to_map;

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    void FillCandidates(RQ_Control* self);
    bool FiredLately(RQ_Control* self) const;
    CarFireTo& Record(RQ_Control* rival);
};
