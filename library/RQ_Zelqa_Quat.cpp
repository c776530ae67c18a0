/*
 * Builds quaternions from axes, from an angle and axis, or from two directions, with plain
 * component arithmetic and no shared state.
 */
#include "library/RQ_Zelqa_Quat.h"

#include "library/RQ_Zelqa_Mat3.h"

eng::Quat RQ_Zelqa_Quat::FromAxes(eng::Vec3 xAxis, eng::Vec3 yAxis, eng::Vec3 zAxis) {
    RQ_Zelqa_Mat3 m;
    m.FromAxes(xAxis, yAxis, zAxis);
    return m.ToQuaternion();
}

eng::Quat RQ_Zelqa_Quat::getRotationTo(eng::Vec3 a, eng::Vec3 b) {
    a = a.Normalized();
    b = b.Normalized();
    float d = eng::Vec3::Dot(a, b);
    if (d >= 1.0f) return eng::Quat::Identity();
    // The cross product of opposite vectors vanishes, so any axis perpendicular to a serves; Up
    // replaces Right when a lies along x.
    if (d < -0.999999f) {
        eng::Vec3 axis = eng::Vec3::Cross(eng::Vec3::Right(), a);
        if (axis.Magnitude() < 1e-12f) axis = eng::Vec3::Cross(eng::Vec3::Up(), a);
        axis = axis.Normalized();
        return {axis.x, axis.y, axis.z, -4.371139e-8f};
    }
    // s is twice the cosine of the half angle: perpendicular inputs give d = 0, s = 1.414 and w =
    // 0.707, a 90 degree turn.
    float s = std::sqrt((1.0f + d) * 2.0f);
    eng::Vec3 c = eng::Vec3::Cross(a, b);
    return Norm({c.x / s, c.y / s, c.z / s, s * 0.5f});
}

// axis must have unit length, or the result is not a unit quaternion.
eng::Quat RQ_Zelqa_Quat::FromAngleAxis(float angle, eng::Vec3 axis) {
    float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

eng::Quat RQ_Zelqa_Quat::Norm(eng::Quat q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}
