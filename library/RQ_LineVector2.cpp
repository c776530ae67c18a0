/*
 * Tests two segments for crossing by checking that the ends of each lie on opposite sides of the
 * other's line.
 */
#include "library/RQ_LineVector2.h"

#include "library/RQ_Zelqa_Vec2.h"

eng::Vec2 RQ_LineVector2::ClosesPoint(eng::Vec2 p) const { return RQ_Zelqa_Vec2::ClosestPointOnSegment(p, a, b); }

namespace {
// Side value of q against the line through p0 and p1.
struct LineEq {
    float A, B, C;
    LineEq(eng::Vec2 p0, eng::Vec2 p1) : A(p0.y - p1.y), B(p1.x - p0.x), C(-(p0.y * B + p0.x * A)) {}
    float Side(eng::Vec2 q) const { return A * q.x + B * q.y + C; }
};
}  // namespace

bool RQ_LineVector2::intersection(const RQ_LineVector2& ray, eng::Vec2& point) const {
    LineEq r(ray.a, ray.b);
    float sa = r.Side(a), sb = r.Side(b);
    // A product of 0 means an end lies on the line, which does not count; past this check sa - sb
    // cannot be 0.
    if (sa * sb >= 0) return false;
    LineEq self(a, b);
    if (self.Side(ray.a) * self.Side(ray.b) >= 0) return false;
    // For (0, 0)-(2, 2) against (0, 2)-(2, 0), sa = -4 and sb = 4, so t = 0.5 and the point is (1,
    // 1).
    float t = sa / (sa - sb);
    point = a + (b - a) * t;
    return true;
}

bool RQ_LineVector2::intersection(const RQ_LineVector2& ray) const {
    eng::Vec2 p;
    return intersection(ray, p);
}
