/*
 * Keeps the graph of route points and works out a sideways direction for each. Points join a
 * static list in OnCreate and leave it in OnDestroy. Links are stored one way in connect_to, so
 * incoming neighbours are found by scanning that list. UpAllDirs refreshes the list and runs
 * BuildDir on every point; GetLeft and GetRight then step along dir, so their results depend on
 * it.
 */
#include "ai/RQ_WayPoint.h"

#include <algorithm>
#include <stdexcept>

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/World.h"

using eng::Vec2;
using eng::Vec3;

namespace {

// (x, z) turned a quarter turn to the left seen from above: (-z, x).
Vec2 TurnLeft(Vec2 v) { return {-v.y, v.x}; }

}  // namespace

void RQ_WayPoint::OnCreate() { allWayPoints.push_back(this); }

void RQ_WayPoint::OnDestroy() {
    std::erase_if(allWayPoints, [this](const eng::Ref<RQ_WayPoint>& r) { return !r || r.get() == this; });
}

Vec3 RQ_WayPoint::GetPosW() const { return transform()->position(); }

// The offset pulls the point back towards the centre: radius 4 and offset 1 give 3 to the side.
Vec3 RQ_WayPoint::GetLeft(float offset) const { return GetPosW() - dir * (radius - offset); }

Vec3 RQ_WayPoint::GetRight(float offset) const { return GetPosW() + dir * (radius - offset); }

bool RQ_WayPoint::isConnected(const RQ_WayPoint* other) const {
    if (!other) return false;
    auto links = [](const RQ_WayPoint* a, const RQ_WayPoint* b) {
        return std::any_of(a->connect_to.begin(), a->connect_to.end(),
                           [b](const eng::Ref<RQ_WayPoint>& r) { return r.get() == b; });
    };
    // A link stored on either point is enough.
    return links(this, other) || links(other, this);
}

std::vector<RQ_WayPoint*> RQ_WayPoint::GetAllConnectedTo(const RQ_WayPoint* w) {
    std::vector<RQ_WayPoint*> out;
    if (!w) return out;
    for (const auto& r : allWayPoints) {
        RQ_WayPoint* p = r.get();
        if (!p) continue;
        for (const auto& c : p->connect_to)
            if (c.get() == w) {
                out.push_back(p);
                // Stops at the first match, so a point with duplicate links is listed once.
                break;
            }
    }
    return out;
}

void RQ_WayPoint::UpAllWayPoints() {
    std::erase_if(allWayPoints, [](const eng::Ref<RQ_WayPoint>& r) { return !r; });
    // The world is searched only when no live point is left; otherwise the list is taken as
    // complete.
    if (!allWayPoints.empty()) return;
    if (eng::World* w = eng::World::Current())
        for (RQ_WayPoint* p : w->FindObjectsOfType<RQ_WayPoint>(true)) allWayPoints.push_back(p);
}

void RQ_WayPoint::UpAllDirs() {
    UpAllWayPoints();
    std::vector<eng::Ref<RQ_WayPoint>> all = allWayPoints;
    for (const auto& r : all)
        if (RQ_WayPoint* p = r.get()) p->BuildDir();
}

void RQ_WayPoint::BuildDir() {
    const Vec2 P = RQ_Zelqa_Help::xz(GetPosW());
    // Running 1:1 midpoints of the neighbours on either side.
    auto fold = [](bool& has, Vec2& acc, Vec2 v) {
        // Later neighbours weigh more: values 0, 4 and 8 fold to 5, not to their mean of 4, so
        // link order matters.
        acc = has ? (acc + v) * 0.5f : v;
        has = true;
    };
    bool hasN = false, hasB = false;
    Vec2 N, B;
    for (const auto& c : connect_to)
        if (const RQ_WayPoint* n = c.get()) fold(hasN, N, RQ_Zelqa_Help::xz(n->GetPosW()));
    const eng::Transform* parent = transform()->parent();
    for (const auto& r : allWayPoints) {
        const RQ_WayPoint* p = r.get();
        // Incoming links count only from points under the same parent; outgoing links have no such
        // limit.
        if (!p || p == this || p->transform()->parent() != parent) continue;
        for (const auto& c : p->connect_to)
            if (c.get() == this) {
                fold(hasB, B, RQ_Zelqa_Help::xz(p->GetPosW()));
                break;
            }
    }
    Vec2 d;
    if (hasN && hasB) {
        const Vec2 u = (P - B).Normalized(), w = (P - N).Normalized();
        const Vec2 A = P + w * 10, C = P + u * 10;
        const Vec2 Q = RQ_Zelqa_Help::ClosestPointOnSegment(P, A, C);
        const Vec2 perp = TurnLeft((P - A).Normalized());
        // On a nearly straight run Q falls almost on P and their difference gives no usable
        // direction, so the perpendicular is taken.
        d = (P - Q).Magnitude() >= 0.1f ? (P - Q).Normalized() : perp;
        // Turns dir to the right of travel. With B at (-10, 0), P at the origin and N at (10, 0),
        // perp is (0, 1) and d becomes (0, -1).
        if (Vec2::Dot(d, perp) >= 0) d = -d;
    } else if (hasB) {
        // B - P points against the travel, so its left turn is the right-hand side, matching the
        // two-neighbour case.
        d = TurnLeft((B - P).Normalized());
    } else if (hasN) {
        d = TurnLeft((P - N).Normalized());
    } else {
        // A point with no neighbours keeps the dir it had.
        return;
    }
    dir = Vec3(d.x, 0, d.y).Normalized();
}

void RQ_WayPoint::ToBack() { throw std::runtime_error("Need impelemtn back"); }

QV_COMPONENT(RQ_WayPoint);
