#pragma once
// Quaternion helpers: (x, y, z, w), a * b applies b first.
#include "platform/core/Math.h"

class RQ_Zelqa_Quat {
public:
    RQ_Zelqa_Quat() = default;

    // The rotation whose local x, y and z axes are the given vectors.
    static eng::Quat FromAxes(eng::Vec3 xAxis, eng::Vec3 yAxis, eng::Vec3 zAxis);
    // Shortest-arc rotation turning direction a onto direction b.
    static eng::Quat getRotationTo(eng::Vec3 a, eng::Vec3 b);
    static eng::Quat FromAngleAxis(float angle, eng::Vec3 axis);
    static eng::Quat UnitInverse(eng::Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
    // q divided by its length (no zero check).
    static eng::Quat Norm(eng::Quat q);
};
