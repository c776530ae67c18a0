#pragma once
// A convex 2D quad with a point-inside test. Corners run clockwise with x to the right and the
// second coordinate upward (for ground-plane (x, z) quads: clockwise seen from above).
#include "platform/core/Math.h"

class RQ_Quad {
public:
    eng::Vec2 points[4];
    // dirs[i] = points[i] - points[(i + 1) % 4]
    eng::Vec2 dirs[4];

    RQ_Quad() = default;
    RQ_Quad(eng::Vec2 p0, eng::Vec2 p1, eng::Vec2 p2, eng::Vec2 p3) { Set(p0, p1, p2, p3); }
    void Set(eng::Vec2 p0, eng::Vec2 p1, eng::Vec2 p2, eng::Vec2 p3);
    // Inside or on the boundary.
    bool Intersection(eng::Vec2 point) const;
};
