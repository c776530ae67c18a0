#pragma once
// The ground footprint of a controllable actor: a rectangle in the ground plane (x, z) around the
// actor's cached body pose (half-width 1.3 m plus offset_w, half-length 2.4 m plus offset_h), with
// its edges as segments and as a convex quad, for overlap tests between actors and against points.
#include "library/RQ_LineVector2.h"
#include "library/RQ_Quad.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

class RQ_Control;

struct RQ_CarLines2D {
    eng::Vec2 car_up_left;
    eng::Vec2 car_up_right;
    eng::Vec2 car_back_left;
    eng::Vec2 car_back_right;
    // front (up_left to up_right), right (up_right to back_right), back (back_right to
    // back_left), left (back_left to up_left)
    RQ_LineVector2 lines[4];
    RQ_Quad quad;
    eng::Ref<RQ_Control> car;
    float mul_linear = 0;  // seconds of look-ahead along the world velocity
    float offset_w = 0;
    float offset_h = 0;

    RQ_CarLines2D() = default;
    explicit RQ_CarLines2D(RQ_Control* c);

    // Recomputes corners, edges and quad from the actor's cached pose (nothing without an actor).
    void Update();
    // Any edge of this footprint strictly crosses an edge of the other.
    bool Intersection(const RQ_CarLines2D& to) const;
    // The point's (x, z) lies inside the quad (or on its boundary).
    bool Intersection(eng::Vec3 point) const;
};
