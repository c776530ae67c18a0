#pragma once
// The racing look-ahead: where a racer's car steers. Every tenth call it finds the route block
// the racer is on, walks the route ahead for 60 m into a guide polyline, gathers the road walls of
// the blocks passed and the outlines of slower vehicles ahead, measures how far the car can drive
// along its current curve before a wall (the free distance the speed logic uses), and picks the
// target: inside its block's inset corridor the end of the best obstacle ray, outside it a point
// on the polyline. All geometry is in the ground plane (x, z).
#include <memory>
#include <vector>

#include "ai/GuidePolyline.h"
#include "library/RQ_LineVector2.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_AI_CollisionWithControls;
class RQ_AI_RayTrace;
class RQ_AI_TrassaBlock;
class RQ_AI_TrassaBlocks;
class RQ_Bonus;
class RQ_InputControl;

// The guide polyline, its blocks and its obstacle lines (walls and the outlines of vehicles
// ahead, with their enlarged twins) are the shared GuidePolyline lists.
class RQ_AI_Car_CalcMoveTo : public eng::Component, public GuidePolyline {
public:
    eng::Ref<RQ_InputControl> input;
    float offset_by_speed = 0.1f;  // probe lead: metres per km/h of forward speed
    eng::Ref<RQ_AI_RayTrace> ray_trace;
    eng::Ref<RQ_AI_CollisionWithControls> car_detect;

    // Reused lists; only the first entries named by their counters are valid.
    std::vector<eng::Ref<RQ_Bonus>> bonuses;    // pickups that qualified this step
    std::vector<eng::Vec2> max_speed_points;    // ends of the speed probe's steps

    eng::Vec2 move_to;       // target handed to the car
    eng::Vec2 move_to_row;   // target before the pickup detour
    eng::Vec2 first_stena;   // nearest wall crossing of the last probe step that hit
    eng::Vec2 car_pos;
    eng::Vec2 car_pos_with_offset_by_speed;  // the probe point
    eng::Vec2 car_dir;
    eng::Vec2 dir_to;        // from the probe point towards move_to
    RQ_AI_TrassaBlock* block_on = nullptr;   // current block (kept alive by blocks_held)
    std::shared_ptr<RQ_AI_TrassaBlocks> blocks_held;
    int block_on_count = 0;
    float out_block_time = 0;  // game ms since the racer is outside every block of its window; 0 inside
    int last_up_inex = 0;      // call counter
    float wrong_dir_time = 0;  // game ms since the racer drives against its block; 0 not
    int max_speed_step_count = 0;
    float dist_to_max_speed = 0;  // free length of the speed probe
    float max_radius_to_bonus = 3;
    bool has_move_to = false;     // move_to was set by a computation
    static inline bool isPrintDebug = false;

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

    // One call of the look-ahead (the engine's and the racing driver's each frame); every tenth
    // computes.
    void Step();
    // The computation itself.
    void Compute();

    // The guide polyline from start along dir through block and its successors, up to 60 m.
    void CalcWayBlocks(RQ_AI_TrassaBlock* block, eng::Vec2 start, eng::Vec2 dir, float lengthSoFar);
    float GetAngeToBlock(const RQ_AI_TrassaBlock* block, eng::Vec2 point) const;
    void BuildLines();
    void CalculateMaxSpeed();
    // A crossing of segment a-b with any wall line; first_stena gets the one nearest to a.
    bool isMaxSpeedIntersect(eng::Vec2 a, eng::Vec2 b);
    void BuildBonuses(RQ_AI_TrassaBlock* block);
    void AddBonus(RQ_Bonus* bonus);
    void CaclWayToBonus();

    void DrawDebug() const;
};
