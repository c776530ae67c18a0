/*
 * Measures signed angles between 2D vectors, turns them and finds nearest points on segments,
 * without any state.
 */
#include "library/RQ_Zelqa_Vec2.h"

#include <cmath>

float RQ_Zelqa_Vec2::GetAngeInRadians(eng::Vec2 vec, eng::Vec2 by_vec) {
    eng::Vec2 u = vec.Normalized();
    float angle = std::acos(Dot(by_vec, u));
    // acos has no sign, so the cross product supplies it: vec (1, 0) against by_vec (0, 1) gives
    // +1 and keeps +pi/2.
    if (vec.x * by_vec.y - vec.y * by_vec.x < 0) angle = -angle;
    return std::isfinite(angle) ? angle : 0.0f;
}

float RQ_Zelqa_Vec2::GetAngeInRadiansXZ(eng::Vec3 vec) { return GetAngeInRadians({vec.x, vec.z}, {0, 1}); }

float RQ_Zelqa_Vec2::GetAngeInRadiansXZ(eng::Vec3 vec, eng::Vec3 by_vec) {
    return GetAngeInRadians({vec.x, vec.z}, {by_vec.x, by_vec.z});
}

float RQ_Zelqa_Vec2::Angle(eng::Vec2 a, eng::Vec2 b) {
    float angle = std::acos(Dot(a, b)) * 57.29578f;
    if (a.x * b.y - a.y * b.x > 0) angle = -angle;
    return std::isfinite(angle) ? angle : 0.0f;
}

eng::Vec2 RQ_Zelqa_Vec2::Rot(eng::Vec2 v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

eng::Vec2 RQ_Zelqa_Vec2::ClosestPointOnSegment(eng::Vec2 P, eng::Vec2 A, eng::Vec2 B) {
    eng::Vec2 d = B - A;
    float t = Dot(P - A, d);
    // Testing t before dividing also covers A equal to B, where t is 0. For A (0, 0), B (4, 0), P
    // (1, 3), t is 4 and dd 16, giving (1, 0).
    if (t <= 0) return A;
    float dd = Dot(d, d);
    if (t >= dd) return B;
    return A + d * (t / dd);
}
