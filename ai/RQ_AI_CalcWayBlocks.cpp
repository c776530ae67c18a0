#include "ai/RQ_AI_CalcWayBlocks.h"

#include <stdexcept>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_CollisionElement.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_WayPoint.h"
#include "library/RQ_Zelqa_Time.h"
#include "players/RQ_InputControl.h"

using eng::Vec2;

namespace {

// A chain of ever shorter blocks cannot run on for ever.
constexpr int kMaxWayBlocks = 256;

// The lone neighbour, or the best scoring one whose far way point is not marked stop (the first
// of equals); none when there is none.
template <class Far, class Score>
RQ_AI_TrassaBlock* Pick(const std::vector<RQ_AI_TrassaBlock*>& next, Far far, Score score) {
    if (next.size() == 1) return next.front();
    RQ_AI_TrassaBlock* best = nullptr;
    float bestScore = 0;
    for (RQ_AI_TrassaBlock* o : next) {
        const RQ_WayPoint* w = o ? far(*o) : nullptr;
        if (!o || (w && w->stop)) continue;
        const float s = score(o);
        if (!best || s > bestScore) {
            best = o;
            bestScore = s;
        }
    }
    return best;
}

}  // namespace

void RQ_AI_CalcWayBlocks::OnCreate() { input = object()->GetComponent<RQ_InputControl>(); }

void RQ_AI_CalcWayBlocks::OnDestroy() {
    block_on = nullptr;
    blocks_held.reset();
    ResetWay();
    line_count = 0;
}

void RQ_AI_CalcWayBlocks::Caclulate(Vec2 p, Vec2 e, bool followBlockDir) {
    RQ_InputControl* in = input.get();
    RQ_AI* ai = in ? in->ai.get() : nullptr;
    RQ_AI_Trassa* route = ai ? ai->GetTrassa() : nullptr;
    if (!route || !route->blocks) return;
    car_pos = p;
    car_dir = e;
    const bool keep = block_on && blocks_held == route->blocks && block_on_count <= 1 && block_on->quad.Intersection(p);
    if (keep) {
        // Inside the kept block's quad the walker is on a walkway again (after a search that
        // found it outside, the nearest block is the one kept).
        out_block_time = 0;
    } else {
        blocks_held = route->blocks;
        int count = 0;
        bool isOut = false;
        block_on = blocks_held->UnderBlock(true, p, e, count, isOut);
        block_on_count = count;
        if (isOut) {
            if (out_block_time == 0) out_block_time = RQ_Zelqa_Time::Game();
        } else {
            out_block_time = 0;
        }
    }
    ResetWay();
    AddPoint(p);
    if (!block_on) return;
    if (followBlockDir || Vec2::Dot(block_on->dir, e) > 0)
        CalcWayBlocks(block_on, p, e, 0);
    else
        CalcWayBlocksBack(block_on, p, e, 0);
    if (InCorridor(p)) BuildLines();
}

void RQ_AI_CalcWayBlocks::CalcWayBlocks(RQ_AI_TrassaBlock* block, Vec2 start, Vec2 dir, float lengthSoFar) {
    Walk(block, start, dir, lengthSoFar, false);
}

void RQ_AI_CalcWayBlocks::CalcWayBlocksBack(RQ_AI_TrassaBlock* block, Vec2 start, Vec2 dir, float lengthSoFar) {
    Walk(block, start, dir, lengthSoFar, true);
}

void RQ_AI_CalcWayBlocks::Walk(RQ_AI_TrassaBlock* block, Vec2 start, Vec2 dir, float lengthSoFar, bool back) {
    for (int guard = 0; block && guard < kMaxWayBlocks; ++guard) {
        // Forwards the walk leaves each block by its exit, backwards by its entry.
        const RQ_LineVector2& end = back ? Inset(*block).line_in : Inset(*block).line_out;
        Vec2 q;
        if (!end.intersection(RQ_LineVector2(start, start + dir * 1000), q)) {
            q = back ? block->pos_in : block->pos_out;
            dir = (start - q).Normalized();
        }
        AddPoint(q);
        AddUseBlock(block);
        lengthSoFar += (start - q).Magnitude();
        if (!(lengthSoFar < maxDist)) return;
        auto score = [&](const RQ_AI_TrassaBlock* b) { return GetAngeToBlock(b, q); };
        // Backwards, every predecessor ends where this block starts, so they all score alike and
        // the first one not marked stop is taken.
        block = back ? Pick(block->in_blocks, [](const RQ_AI_TrassaBlock& b) { return b.wp_in.get(); }, score)
                     : Pick(block->out_blocks, [](const RQ_AI_TrassaBlock& b) { return b.wp_out.get(); }, score);
        start = q;
    }
}

void RQ_AI_CalcWayBlocks::BuildLines() {
    if (!RQ_AI_CollisionElement::arr.empty()) throw std::runtime_error("imp it");
    line_count = 0;
    AddWallsOfUsedBlocks();
}

bool RQ_AI_CalcWayBlocks::isMaxSpeedIntersect(const RQ_LineVector2&) { throw std::runtime_error("Imp it"); }

bool RQ_AI_CalcWayBlocks::InCorridor(Vec2 p) const { return block_on && Inset(*block_on).quad.Intersection(p); }

void RQ_AI_CalcWayBlocks::DrawDebug() const {
    for (int i = 1; i < add_count_points; ++i)
        RQ_AI::DebugDrawLine(points[size_t(i) - 1], points[size_t(i)], eng::Color(0, 1, 1, 1));
    for (int i = 0; i < line_count; ++i) {
        RQ_AI::DebugDrawLine(lines[size_t(i)].a, lines[size_t(i)].b, eng::Color(1, 0, 0, 1));
        RQ_AI::DebugDrawLine(lines_offset[size_t(i)].a, lines_offset[size_t(i)].b, eng::Color(1, 0.5f, 0, 1));
    }
}

QV_COMPONENT(RQ_AI_CalcWayBlocks);
