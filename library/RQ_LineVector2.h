#pragma once
// A 2D segment with a strict crossing test: touching, collinear and parallel segments never cross.
#include "platform/core/Math.h"

class RQ_LineVector2 {
public:
    eng::Vec2 a;
    eng::Vec2 b;

    RQ_LineVector2() = default;
    RQ_LineVector2(eng::Vec2 a_, eng::Vec2 b_) : a(a_), b(b_) {}
    void Set(eng::Vec2 a_, eng::Vec2 b_) {
        a = a_;
        b = b_;
    }
    bool operator==(const RQ_LineVector2& o) const { return a == o.a && b == o.b; }

    eng::Vec2 ClosesPoint(eng::Vec2 p) const;
    bool intersection(const RQ_LineVector2& ray, eng::Vec2& point) const;
    bool intersection(const RQ_LineVector2& ray) const;
};
