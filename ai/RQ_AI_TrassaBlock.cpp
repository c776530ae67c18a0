/*
 * Precomputes the geometry of one road edge and answers where a point lies along it and which
 * block comes before or after. The constructor derives corners, walls, directions and lengths from
 * the two way points once, so a later change to those points needs a new block. Position queries
 * go through Perpendicular, while the driving queries follow in_blocks and out_blocks, which the
 * owning set fills after construction. The random choices are templates over the draw, run with
 * RQ_mRandom or with the caller's generator.
 */
#include "ai/RQ_AI_TrassaBlock.h"

#include <cmath>
#include <limits>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_WayPoint.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/render/Debug.h"

using eng::Vec2;
using eng::Vec3;

namespace {

float InsetOfTwin(const RQ_AI_TrassaBlocks* owner) {
    const RQ_AI_Trassa* route = owner ? owner->trassa.get() : nullptr;
    // Without an owner or a live route the race inset of 2 m applies.
    switch (route ? route->type : RQ_AI_Trassa::Type::Race) {
        case RQ_AI_Trassa::Type::Traffic: return 1.0f;
        case RQ_AI_Trassa::Type::Pedestrian: return 0.5f;
        default: return 2.0f;
    }
}

Vec2 UnitOrZero(Vec2 v) {
    float m = v.Magnitude();
    // Avoids dividing by a length near 0. The zero direction gives a dot product of 0, which still
    // passes the turn-back test in NextForTrafficWith.
    return m < 1e-5f ? Vec2() : v / m;
}
Vec3 UnitOrZero(Vec3 v) {
    float m = v.Magnitude();
    return m < 1e-5f ? Vec3() : v / m;
}

}  // namespace

RQ_AI_TrassaBlock::RQ_AI_TrassaBlock(RQ_AI_TrassaBlocks* owner, RQ_WayPoint* in, RQ_WayPoint* out, float inset)
    : blocks(owner), wp_in(in), wp_out(out) {
    pos_in3 = in->GetPosW();
    pos_out3 = out->GetPosW();
    dir3 = UnitOrZero(pos_out3 - pos_in3);
    pos_in = RQ_Zelqa_Help::xz(pos_in3);
    pos_out = RQ_Zelqa_Help::xz(pos_out3);
    dir = UnitOrZero(pos_out - pos_in);
    // The extra millimetre keeps GetPos3ByOffset from dividing by 0 when both ends coincide.
    dist = (pos_out - pos_in).Magnitude() + 0.001f;
    dist3 = (pos_out3 - pos_in3).Magnitude() + 0.001f;
    in_left = RQ_Zelqa_Help::xz(in->GetLeft(inset));
    in_right = RQ_Zelqa_Help::xz(in->GetRight(inset));
    out_left = RQ_Zelqa_Help::xz(out->GetLeft(inset));
    out_right = RQ_Zelqa_Help::xz(out->GetRight(inset));
    line_in.Set(in_left, in_right);
    line_out.Set(out_left, out_right);
    stena_left.Set(in_left, out_left);
    stena_right.Set(in_right, out_right);
    line_in_to_out.Set(pos_in, pos_out);
    quad.Set(in_left, out_left, out_right, in_right);
    // The twin gets a nonzero inset, so it builds no twin of its own and the recursion ends after
    // one level.
    if (std::fabs(inset) < std::numeric_limits<float>::denorm_min()) offset = std::make_unique<RQ_AI_TrassaBlock>(owner, in, out, InsetOfTwin(owner));
    // z along the block, x a quarter turn to its right about the vertical, y = z x x. A block
    // without a direction (or a vertical one) keeps the identity.
    const Vec3 x = eng::Quat::Euler(0, 90, 0) * dir3;
    const Vec3 y = Vec3::Cross(dir3, x);
    rot = y.SqrMagnitude() > 1e-10f ? RQ_Zelqa_Help::FromAxes(x, y, dir3) : eng::Quat::Identity();
    is_mark_by_dist_to_player = false;
    // Copies the label of wp_in, so the route's distances have to be in place before the block is
    // built.
    center_dist_of_start = in->dist + dist / 2;
}

RQ_AI_TrassaBlock::~RQ_AI_TrassaBlock() = default;

// For a block from (0, 0) to (0, 100), the point (3, 110) maps to (0, 100): its offset is 100, its
// DistToOut 0 and its PerpendicularDist about 10.4.
Vec2 RQ_AI_TrassaBlock::Perpendicular(Vec2 p) const { return RQ_Zelqa_Help::ClosestPointOnSegment(p, pos_in, pos_out); }

float RQ_AI_TrassaBlock::PerpendicularDist(Vec2 p) const { return (p - Perpendicular(p)).Magnitude(); }

template <class Draw>
RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::NextForTrafficWith(Vec3 carDir, Draw draw) const {
    // Taken even if it is marked stop or turns back, so an unbranched road does not leave a driver
    // without a block.
    if (out_blocks.size() == 1) return out_blocks[0];
    const Vec2 e = RQ_Zelqa_Help::xz(carDir);
    RQ_AI_TrassaBlock* pick = nullptr;
    for (RQ_AI_TrassaBlock* b : out_blocks) {
        const RQ_WayPoint* w = b->wp_out.get();
        if ((w && w->stop) || Vec2::Dot(e, b->dir) <= -0.2f) continue;
        // With three qualifying blocks the chances are 1/4, 1/4 and 1/2, since a later one
        // replaces the pick half the time.
        if (!pick || draw(0, 2) == 0) pick = b;
    }
    return pick;
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::NextForTraffic(Vec3, Vec3 carDir) const {
    return NextForTrafficWith(carDir, [](int a, int b) { return RQ_mRandom::Range(a, b); });
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::NextForTraffic(Vec3, Vec3 carDir, eng::IntRandom& random) const {
    return NextForTrafficWith(carDir, [&random](int a, int b) { return random.Next(a, b); });
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::PrevForTraffic(Vec3, Vec3) const {
    if (in_blocks.size() == 1) return in_blocks[0];
    for (RQ_AI_TrassaBlock* b : in_blocks)
        if (const RQ_WayPoint* w = b->wp_out.get(); !w || !w->stop) return b;
    return nullptr;
}

template <class Draw>
RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::GetMaxBackWith(Draw draw) {
    // Marks left by an earlier walk would end this one too soon. On a plain ring the walk comes
    // round to the starting block and returns it.
    if (blocks) blocks->MarkForSelectBackAll();
    RQ_AI_TrassaBlock* b = this;
    while (true) {
        if (b->is_mark_for_select_back) return b;
        b->is_mark_for_select_back = true;
        if (b->in_blocks.empty()) return b;
        // Where predecessors branch, the index is drawn from 0 to count - 2.
        b = b->in_blocks.size() == 1 ? b->in_blocks[0] : b->in_blocks[size_t(draw(0, int(b->in_blocks.size()) - 1))];
    }
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::GetMaxBack() {
    return GetMaxBackWith([](int a, int b) { return RQ_mRandom::Range(a, b); });
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlock::GetMaxBack(eng::IntRandom& random) {
    return GetMaxBackWith([&random](int a, int b) { return random.Next(a, b); });
}

float RQ_AI_TrassaBlock::GetOffsetByPos(Vec2 p) const { return (Perpendicular(p) - pos_in).Magnitude(); }

float RQ_AI_TrassaBlock::GetOffsetByPos(Vec3 p) const { return GetOffsetByPos(RQ_Zelqa_Help::xz(p)); }

float RQ_AI_TrassaBlock::DistToOut(Vec2 p) const { return (pos_out - Perpendicular(p)).Magnitude(); }

float RQ_AI_TrassaBlock::DistToIn(Vec2 p) const { return DistToOut(p); }

// Offsets are metres in the plane, so they are divided by dist and not by dist3, even on a slope.
Vec3 RQ_AI_TrassaBlock::GetPos3ByOffset(float off) const { return RQ_Zelqa_Help::Slerp(pos_in3, pos_out3, off / dist); }

float RQ_AI_TrassaBlock::GetYByPos(Vec2 p) const { return GetPos3ByOffset(GetOffsetByPos(p)).y; }

void RQ_AI_TrassaBlock::DrawDebug(eng::Color color) const {
    auto at5 = [](Vec2 v) { return RQ_Zelqa_Help::xYz(v, 5); };
    eng::DebugLines::DrawLine(at5(stena_left.a), at5(stena_left.b), color);
    eng::DebugLines::DrawLine(at5(stena_right.a), at5(stena_right.b), color);
}
