#pragma once
// One directed edge wp_in -> wp_out of a route: the road quad between the two way points with its
// side walls, entry and exit lines, centre line, distance labels and the inset twin whose walls
// bound the corridor the obstacle rays see. Plane points are the (x, z) of world points.
//
// A block lives as long as the block set that made it; whoever keeps a block across frames keeps
// the set too (RQ_AI_Trassa::blocks is shared).
#include <memory>
#include <vector>

#include "library/RQ_LineVector2.h"
#include "library/RQ_Quad.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"

class RQ_AI_TrassaBlocks;
class RQ_Bonus;
class RQ_WayPoint;

class RQ_AI_TrassaBlock {
public:
    RQ_AI_TrassaBlocks* blocks = nullptr;  // owner
    eng::Vec3 pos_in3, pos_out3;
    eng::Vec3 dir3;                        // unit, zero when shorter than 1e-5
    eng::Vec2 in_left, in_right, out_left, out_right;
    eng::Vec2 pos_in, pos_out;
    eng::Vec2 dir;                         // unit, zero when shorter than 1e-5
    eng::Quat rot;
    float dist = 0;                        // plane length + 0.001
    float dist3 = 0;                       // 3D length + 0.001
    float center_dist_of_start = 0;        // wp_in.dist + dist / 2 when built
    RQ_LineVector2 line_in, line_out, stena_left, stena_right, line_in_to_out;
    eng::Ref<RQ_WayPoint> wp_in, wp_out;
    RQ_Quad quad;                          // in_left, out_left, out_right, in_right
    std::vector<RQ_AI_TrassaBlock*> in_blocks, out_blocks;
    std::vector<eng::Ref<RQ_Bonus>> bonuses;  // race pickups on this block
    std::unique_ptr<RQ_AI_TrassaBlock> offset;  // the inset twin (blocks built with inset 0)
    bool is_mark_for_select_back = false;
    bool is_mark_by_dist_to_player = false;

    // inset: metres the corners move inward from the road edges; 0 also builds the inset twin
    // (2 m on race routes, 1 m on traffic routes, 0.5 m on pedestrian routes).
    RQ_AI_TrassaBlock(RQ_AI_TrassaBlocks* owner, RQ_WayPoint* in, RQ_WayPoint* out, float inset);
    ~RQ_AI_TrassaBlock();
    RQ_AI_TrassaBlock(const RQ_AI_TrassaBlock&) = delete;
    RQ_AI_TrassaBlock& operator=(const RQ_AI_TrassaBlock&) = delete;

    // The point of the centre line nearest to p (kept between the block's two ends).
    eng::Vec2 Perpendicular(eng::Vec2 p) const;
    float PerpendicularDist(eng::Vec2 p) const;

    // The block a traffic driver takes after this one: a lone successor always; else among the
    // successors not marked stop and not turning back (dot with carDir > -0.2) the first, each
    // later one replacing it on a coin toss. None when none qualifies.
    RQ_AI_TrassaBlock* NextForTraffic(eng::Vec3 carPos, eng::Vec3 carDir) const;
    RQ_AI_TrassaBlock* NextForTraffic(eng::Vec3 carPos, eng::Vec3 carDir, eng::IntRandom& random) const;
    // The lone predecessor, or the first one not marked stop.
    RQ_AI_TrassaBlock* PrevForTraffic(eng::Vec3 carPos, eng::Vec3 carDir) const;
    // Walks back over predecessors (a random one of all but the last where they branch) until a
    // block repeats or none precedes.
    RQ_AI_TrassaBlock* GetMaxBack();
    RQ_AI_TrassaBlock* GetMaxBack(eng::IntRandom& random);

    // Distance from pos_in to the foot point of p on the centre line.
    float GetOffsetByPos(eng::Vec2 p) const;
    float GetOffsetByPos(eng::Vec3 p) const;
    // Distance from the foot point to pos_out.
    float DistToOut(eng::Vec2 p) const;
    // Reports the same value as DistToOut.
    float DistToIn(eng::Vec2 p) const;
    eng::Vec3 GetPos3ByOffset(float offset) const;
    float GetYByPos(eng::Vec2 p) const;

    // The two side walls as lines at height 5 for this frame.
    void DrawDebug(eng::Color color) const;

private:
    template <class Draw>
    RQ_AI_TrassaBlock* NextForTrafficWith(eng::Vec3 carDir, Draw draw) const;
    template <class Draw>
    RQ_AI_TrassaBlock* GetMaxBackWith(Draw draw);
};
