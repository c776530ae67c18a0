#pragma once
// 2D helpers. Angles in radians unless a name says degrees. Note the opposite sign rules:
// GetAngeInRadians is positive when vec lies clockwise of by_vec; Angle (degrees) is positive when
// b lies clockwise of a, with the arguments the other way round.
#include "platform/core/Math.h"

class RQ_Zelqa_Vec2 {
public:
    RQ_Zelqa_Vec2() = default;

    // Signed angle from by_vec to vec; vec is normalised, by_vec is not; NaN reads as 0.
    static float GetAngeInRadians(eng::Vec2 vec, eng::Vec2 by_vec);
    // The ground-plane (x, z) angle from the world forward direction (0, 1).
    static float GetAngeInRadiansXZ(eng::Vec3 vec);
    static float GetAngeInRadiansXZ(eng::Vec3 vec, eng::Vec3 by_vec);
    // Signed angle in degrees between unit vectors a and b; NaN reads as 0.
    static float Angle(eng::Vec2 a, eng::Vec2 b);
    // Counter-clockwise turn by angle radians.
    static eng::Vec2 Rot(eng::Vec2 v, float angle);
    static float Dot(eng::Vec2 a, eng::Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Cross(eng::Vec2 a, eng::Vec2 b) { return a.x * b.y - a.y * b.x; }
    static eng::Vec2 perpendicular(eng::Vec2 v) { return {-v.y, v.x}; }
    // Point of segment A-B nearest to P (A for a zero-length segment).
    static eng::Vec2 ClosestPointOnSegment(eng::Vec2 P, eng::Vec2 A, eng::Vec2 B);
};
