/*
 * Stores each edge with the corners, so the inside test needs one cross product per edge.
 */
#include "library/RQ_Quad.h"

#include "library/RQ_Zelqa_Vec2.h"

void RQ_Quad::Set(eng::Vec2 p0, eng::Vec2 p1, eng::Vec2 p2, eng::Vec2 p3) {
    points[0] = p0;
    points[1] = p1;
    points[2] = p2;
    points[3] = p3;
    for (int i = 0; i < 4; ++i) dirs[i] = points[i] - points[(i + 1) % 4];
}

bool RQ_Quad::Intersection(eng::Vec2 point) const {
    // The point has to be on the same side of all four edges; a product of 0 passes.
    for (int i = 0; i < 4; ++i)
        if (RQ_Zelqa_Vec2::Cross(dirs[i], points[i] - point) > 0) return false;
    return true;
}
