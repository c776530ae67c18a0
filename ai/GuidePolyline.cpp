/*
 * Collects a look-ahead path and answers distance and crossing queries on it. A walk along the
 * route appends points and passed blocks, then AddWallsOfUsedBlocks turns those blocks into wall
 * pairs that isIntersection can test. The counters, not the vector sizes, say how much is valid,
 * so a new walk overwrites old entries in place.
 */
#include "ai/GuidePolyline.h"

#include "ai/RQ_AI_TrassaBlock.h"

using eng::Vec2;

void GuidePolyline::AddPoint(Vec2 p) {
    const size_t i = size_t(add_count_points);
    // Lengths accumulate: points (0,0), (3,4), (3,10) store 0, 5 and 11.
    const float len = i == 0 ? 0.0f : points_dist[i - 1] + (p - points[i - 1]).Magnitude();
    if (points.size() <= i) {
        points.resize(i + 1);
        points_dist.resize(i + 1);
    }
    points[i] = p;
    points_dist[i] = len;
    ++add_count_points;
}

void GuidePolyline::AddUseBlock(RQ_AI_TrassaBlock* b) {
    const size_t i = size_t(add_count_blocks);
    if (use_blocks.size() <= i) use_blocks.resize(i + 1);
    use_blocks[i] = b;
    ++add_count_blocks;
}

void GuidePolyline::AddLine(const RQ_LineVector2& wall, const RQ_LineVector2& inset) {
    const size_t need = size_t(line_count) + 1;
    if (lines.size() < need) {
        // A need of 5 grows both lists to 7, keeping their indexes paired.
        const size_t grown = need + need / 2;
        lines.resize(grown);
        lines_offset.resize(grown);
    }
    lines[size_t(line_count)] = wall;
    lines_offset[size_t(line_count)] = inset;
    ++line_count;
}

// Appends after the lines already counted, so the caller zeroes line_count first for a fresh set.
void GuidePolyline::AddWallsOfUsedBlocks() {
    for (int i = 0; i < add_count_blocks; ++i) {
        const RQ_AI_TrassaBlock* b = use_blocks[size_t(i)];
        const RQ_AI_TrassaBlock& in = Inset(*b);
        AddLine(b->stena_right, in.stena_right);
        AddLine(b->stena_left, in.stena_left);
    }
}

bool GuidePolyline::GetPointOnWayByOffset(float d, Vec2& out) const {
    for (int i = 0; i < add_count_points; ++i) {
        if (points_dist[size_t(i)] < d) continue;
        if (i == 0) {
            out = points[0];
            return true;
        }
        const float excess = points_dist[size_t(i)] - d;
        // Steps back from the first point at or past d: with lengths 0, 5, 11 and d = 7, it goes 4
        // back from the third point. A repeated point is not reached here, because its twin before
        // it has the same length and matches first.
        out = points[size_t(i)] + (points[size_t(i) - 1] - points[size_t(i)]).Normalized() * excess;
        return true;
    }
    return false;
}

bool GuidePolyline::isIntersection(const RQ_LineVector2& segment, Vec2 origin, float& dist) const {
    bool hit = false;
    Vec2 p;
    for (int i = 0; i < line_count && i < int(lines.size()); ++i) {
        if (!lines[size_t(i)].intersection(segment, p)) continue;
        const float d = (p - origin).Magnitude();
        // The incoming dist is the limit, and each nearer crossing tightens it.
        if (d < dist) {
            dist = d;
            hit = true;
        }
    }
    return hit;
}

float GuidePolyline::GetAngeToBlock(Vec2 heading, const RQ_AI_TrassaBlock* block, Vec2 point) {
    return Vec2::Dot(heading, (block->pos_out - point).Normalized());
}

const RQ_AI_TrassaBlock& GuidePolyline::Inset(const RQ_AI_TrassaBlock& b) { return b.offset ? *b.offset : b; }
