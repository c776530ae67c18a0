#pragma once
// The guide polyline of a computer driver's look-ahead: points along the route from the driver's
// position with the length up to each, the blocks passed, and the walls of those blocks (plain
// and inset at the same index) that the obstacle rays are cast against. The lists are reused
// between steps and only grow; only the entries named by the fill counters are valid. All
// geometry is in the ground plane (x, z).
#include <vector>

#include "library/RQ_LineVector2.h"
#include "platform/core/Math.h"

class RQ_AI_TrassaBlock;

class GuidePolyline {
public:
    std::vector<eng::Vec2> points;
    std::vector<float> points_dist;  // length along the polyline up to each point (the first 0)
    std::vector<RQ_AI_TrassaBlock*> use_blocks;
    std::vector<RQ_LineVector2> lines;         // obstacle segments
    std::vector<RQ_LineVector2> lines_offset;  // their inset twins, same index
    int line_count = 0;
    int add_count_points = 0;
    int add_count_blocks = 0;

    // Empties the polyline and the blocks passed (not the lines).
    void ResetWay() {
        add_count_points = 0;
        add_count_blocks = 0;
    }
    void AddPoint(eng::Vec2 p);
    void AddUseBlock(RQ_AI_TrassaBlock* b);
    // Grows the line lists to one and a half times the needed count when they are full.
    void AddLine(const RQ_LineVector2& wall, const RQ_LineVector2& inset);
    // Each passed block's right wall, then its left wall, with their inset twins.
    void AddWallsOfUsedBlocks();
    // The point at length d along the polyline; false (out unchanged) when it is shorter.
    bool GetPointOnWayByOffset(float d, eng::Vec2& out) const;
    // The nearest crossing of segment with the valid lines as a distance from origin, when it is
    // below dist (dist gets it).
    bool isIntersection(const RQ_LineVector2& segment, eng::Vec2 origin, float& dist) const;
    // The branch score of block seen from point by a driver heading along heading.
    static float GetAngeToBlock(eng::Vec2 heading, const RQ_AI_TrassaBlock* block, eng::Vec2 point);
    // The block of the inset corridor (the block itself when it has no twin).
    static const RQ_AI_TrassaBlock& Inset(const RQ_AI_TrassaBlock& b);
};
