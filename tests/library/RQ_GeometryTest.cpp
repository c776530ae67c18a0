// Boxes, segments, quads and screen rectangles.
#include <gtest/gtest.h>
#include "support/ExpectMath.h"

#include <cmath>

#include "library/RQ_AABB.h"
#include "library/RQ_Geom.h"
#include "library/RQ_GeomF.h"
#include "library/RQ_LineVector2.h"
#include "library/RQ_Quad.h"
#include "library/RQ_Zelqa_Mat3.h"
#include "platform/render/Debug.h"

using eng::Quat;
using eng::Vec2;
using eng::Vec3;

namespace {
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-5f) { eng::test::ExpectVec(a, b, tol); }
// Spans -1 to 1 on each axis, so its centre is the origin, its half size 1 and its corner distance
// sqrt(3); the expected numbers below rest on that.
const RQ_AABB kUnit({-1, -1, -1}, {1, 1, 1});
}  // namespace

TEST(RQ_AABB, DefaultBoxIsInert) {
    RQ_AABB box;
    EXPECT_FALSE(box.intersects(kUnit));
    EXPECT_FALSE(box.intersectSphere({0, 0, 0}, 100));
    // With is_init false, neither the move by 5 nor the scale by 2 may alter the box, so GetMax
    // still reads zero afterwards.
    box.transformAffine({5, 5, 5}, Quat::Euler(0, 45, 0));
    box.scale({2, 2, 2});
    EXPECT_EQ(box.GetMax(), Vec3(0, 0, 0));
    EXPECT_FALSE(box.is_init);
    EXPECT_TRUE(box.contains(Vec3(0, 0, 0)));  // the point test ignores the flag
    EXPECT_FALSE(box.intersects(Vec3(0.1f, 0, 0)));
}

TEST(RQ_AABB, TurnedAndMovedBoxEnclosesTheTurnedBox) {
    RQ_AABB box = kUnit;
    // Euler takes degrees. Turned 45 degrees about y, the half extents of 1 in x and z each become
    // cos 45 + sin 45 = sqrt(2), while y keeps 1.
    box.transformAffine({10, 0, 0}, Quat::Euler(0, 45, 0));
    ExpectVec(box.GetCenter(), {10, 0, 0});
    ExpectVec(box.GetHalfSize(), {std::sqrt(2.0f), 1, std::sqrt(2.0f)});
    RQ_AABB m = kUnit;
    m.transformAffine({0, 1, 0}, RQ_Zelqa_Mat3::IDENTITY);
    EXPECT_EQ(m.GetMin(), Vec3(-1, 0, -1));
}

TEST(RQ_AABB, IntersectionsContainmentAndSpheres) {
    RQ_AABB touching({1, -1, -1}, {3, 1, 1});
    EXPECT_TRUE(kUnit.intersects(touching));  // shared face
    EXPECT_FALSE(kUnit.intersects(RQ_AABB({1.01f, -1, -1}, {3, 1, 1})));
    EXPECT_TRUE(kUnit.contains(RQ_AABB({-1, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(kUnit.contains(touching));
    EXPECT_TRUE(kUnit.intersectSphere({0.5f, 0, 0}, 0));  // centre inside
    // The nearest box point is (1, 0, 0), at distance 2, which equals the radius: a sphere that
    // just touches counts as a hit.
    EXPECT_TRUE(kUnit.intersectSphere({3, 0, 0}, 2));
    // The gap on each single axis is only 2, less than the radius, so a per-axis check would
    // accept this sphere; the true distance of about 2.828 must be used.
    EXPECT_FALSE(kUnit.intersectSphere({3, 3, 0}, 2.8f));  // corner distance 2*sqrt(2)
    // NEAR is the +z side and FAR the -z side.
    EXPECT_EQ(kUnit.getCorner(RQ_AABB::NEAR_LEFT_TOP), Vec3(-1, 1, 1));
    EXPECT_EQ(kUnit.getCorner(RQ_AABB::FAR_RIGHT_BOTTOM), Vec3(1, -1, -1));
    // A value outside the enum yields the zero vector instead of an error.
    EXPECT_EQ(kUnit.getCorner(RQ_AABB::CornerEnum(9)), Vec3(0, 0, 0));
    EXPECT_EQ(kUnit.volume(), 8.0f);
    EXPECT_FLOAT_EQ(kUnit.GetRadius(), std::sqrt(3.0f));
}

TEST(RQ_AABB, MergeAndScale) {
    RQ_AABB empty;
    // Merging into an unset box takes over the other box as it is. If the zero corners took part,
    // a box away from the origin would be stretched to reach it.
    empty.Merge(kUnit);
    EXPECT_TRUE(empty.is_init);
    EXPECT_EQ(empty.GetMax(), Vec3(1, 1, 1));
    RQ_AABB a = kUnit;
    a.Merge(RQ_AABB({0, 0, 0}, {5, 2, 1}));
    EXPECT_EQ(a.GetMin(), Vec3(-1, -1, -1));
    EXPECT_EQ(a.GetMax(), Vec3(5, 2, 1));
    // Merge also refreshes the cached centre: x is (-1 + 5) / 2 = 2 and y is (-1 + 2) / 2 = 0.5.
    EXPECT_EQ(a.GetCenter(), Vec3(2, 0.5f, 0));
    a.Merge(RQ_AABB());  // nothing
    EXPECT_EQ(a.GetMax(), Vec3(5, 2, 1));
    // MergeVector3 grows the corners only; the cached centre stays.
    RQ_AABB b = kUnit;
    b.MergeVector3({3, 0, 0});
    EXPECT_EQ(b.GetMax(), Vec3(3, 1, 1));
    EXPECT_EQ(b.GetCenter(), Vec3(0, 0, 0));
    RQ_AABB c({1, 1, 1}, {2, 2, 2});
    c.scale({2, 2, 2});  // about the origin
    EXPECT_EQ(c.GetMin(), Vec3(2, 2, 2));
    // The centre scales along with the corners, 1.5 * 2 = 3. Scaling about the box's own centre
    // would have left it at 1.5.
    EXPECT_EQ(c.GetCenter(), Vec3(3, 3, 3));
}

TEST(RQ_AABB, DrawDebugDrawsTwelveTurnedEdges) {
    // The line list is shared by the whole process, so it is emptied first for the count of 12 to
    // hold, and again at the end for later tests.
    eng::DebugLines::ClearAll();
    kUnit.DrawDebug({0, 10, 0}, Quat::Euler(0, 90, 0), eng::Color::Green());
    const auto& lines = eng::DebugLines::Current();
    ASSERT_EQ(lines.size(), 12u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.color, eng::Color::Green());
        EXPECT_NEAR((l.a - l.b).Magnitude(), 2.0f, 1e-5f);  // every edge of the unit box
        // A turn about y keeps heights, so an edge can only start at y = 9 or y = 11.
        EXPECT_NEAR(std::fabs(l.a.y - 10), 1.0f, 1e-5f);
    }
    // The far-left-bottom corner (-1, -1, -1) turned a quarter about y lands at (-1, 9, 1).
    ExpectVec(lines[0].a, {-1, 9, 1});
    eng::DebugLines::ClearAll();
}

TEST(RQ_LineVector2, StrictCrossing) {
    RQ_LineVector2 s({0, 0}, {2, 2});
    Vec2 p;
    EXPECT_TRUE(s.intersection(RQ_LineVector2({0, 2}, {2, 0}), p));
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    struct Case {
        RQ_LineVector2 ray;
    } misses[] = {{{{2, 2}, {3, 0}}},   // shares an end point
                  {{{1, 1}, {5, 5}}},   // collinear
                  {{{0, 1}, {2, 3}}},   // parallel
                  {{{3, 0}, {4, -1}}}}; // apart
    // This overload only answers yes or no. Touching at an end point is a miss, unlike the box
    // test above, where a shared face is a hit.
    for (const Case& c : misses) EXPECT_FALSE(s.intersection(c.ray));
    // Projection onto the segment: t = (3 * 2 + 0 * 2) / 8 = 0.75, and 0.75 * (2, 2) = (1.5, 1.5).
    EXPECT_EQ(s.ClosesPoint({3, 0}), Vec2(1.5f, 1.5f));
}

TEST(RQ_Quad, ClockwisePointInside) {
    RQ_Quad q({0, 0}, {0, 2}, {2, 2}, {2, 0});  // clockwise, x right, y up
    // An edge direction is the corner minus the next one: (0, 0) - (0, 2).
    EXPECT_EQ(q.dirs[0], Vec2(0, -2));
    EXPECT_TRUE(q.Intersection({1, 1}));
    EXPECT_TRUE(q.Intersection({0, 0}));   // a corner
    EXPECT_TRUE(q.Intersection({2, 1}));   // an edge
    EXPECT_FALSE(q.Intersection({2.01f, 1}));
    // The same square wound the other way rejects inside and outside points alike, so clockwise
    // corner order is a precondition of Intersection.
    RQ_Quad ccw({0, 0}, {2, 0}, {2, 2}, {0, 2});
    for (Vec2 p : {Vec2(1, 1), Vec2(0.1f, 0.1f), Vec2(5, 5)}) EXPECT_FALSE(ccw.Intersection(p));
}

TEST(RQ_Geom, EdgesClipAndSpans) {
    // Covers x from 10 to 40 and y from 20 to 60.
    RQ_Geom g(10, 20, 30, 40);
    EXPECT_FALSE(g.Intersest(40, 20));  // x + w: the far edge is outside
    EXPECT_TRUE(g.Intersest(10, 20));
    EXPECT_TRUE(g.Intersest(Vec2(39.5f, 59.5f)));
    EXPECT_TRUE(RQ_GeomF(10, 20, 30, 40).Intersest(40, 20));  // the float twin includes it
    EXPECT_EQ(g.GetRight(), 40);
    EXPECT_EQ(g.GetCenter(), Vec2(25, 40));
    // Integer halving drops the fraction: 5 / 2 = 2.
    EXPECT_EQ(RQ_Geom(0, 0, 5, 5).GetCenterHorizonal(), 2);

    // The overlap runs in x from max(10, 30) to min(40, 130) and in y from max(20, 0) to min(60,
    // 30), hence 10 by 10.
    RQ_Geom clip = g.ClipRect(RQ_Geom(30, 0, 100, 30));
    EXPECT_EQ(clip.x, 30);
    EXPECT_EQ(clip.y, 20);
    EXPECT_EQ(clip.w, 10);
    EXPECT_EQ(clip.h, 10);
    RQ_Geom none = g.ClipRect(RQ_Geom(100, 100, 5, 5));
    // For rectangles apart, only one zero side is promised, so callers should test both w and h.
    EXPECT_TRUE(none.w == 0 || none.h == 0);

    // Rectangle against rectangle includes the far edge, while the integer point test above leaves
    // it out.
    EXPECT_TRUE(g.intersects(RQ_Geom(40, 60, 5, 5)));    // touching corners
    EXPECT_FALSE(g.intersects(RQ_Geom(41, 20, 5, 5)));
    EXPECT_TRUE(g.intersects(RQ_Geom(45, 30, -5, 5)));   // a negative width spans leftward
    EXPECT_TRUE(g.intersectsX(RQ_Geom(40, 500, 1, 1)));
    EXPECT_FALSE(g.intersectsY(RQ_Geom(40, 500, 1, 1)));

    // Negative sizes are turned around by moving the origin: x = 10 - 4 = 6 and y = 10 - 6 = 4.
    RQ_Geom abs = RQ_Geom(10, 10, -4, -6).Abs();
    EXPECT_EQ(abs.x, 6);
    EXPECT_EQ(abs.y, 4);
    EXPECT_EQ(abs.w, 4);
    EXPECT_EQ(abs.h, 6);
    // Each side moves out by 2, so the width grows by 4. The result is a copy; g keeps its own
    // values for the checks below.
    RQ_Geom e = g.Expand(2);
    EXPECT_EQ(e.x, 8);
    EXPECT_EQ(e.w, 34);
    // The new right edge lies left of x = 10, so the width stops at 0 instead of becoming -5.
    g.SetRight(5);
    EXPECT_EQ(g.w, 0);
    g.SetBottom(25);
    // Measured from the unchanged y: 25 - 20 = 5.
    EXPECT_EQ(g.h, 5);
}

TEST(RQ_Geom, FromUiCornersTruncates) {
    const Vec3 corners[4] = {{10.7f, 20.2f, 0}, {10.7f, 60.9f, 0}, {41.5f, 60.9f, 0}, {41.5f, 20.2f, 0}};
    // The size is truncated from the float difference, 41.5 - 10.7 = 30.8. Subtracting the
    // truncated edges would give 41 - 10 = 31.
    RQ_Geom g(corners);
    EXPECT_EQ(g.x, 10);
    EXPECT_EQ(g.y, 20);
    EXPECT_EQ(g.w, 30);  // 30.8 truncated
    EXPECT_EQ(g.h, 40);  // 40.7 truncated
}
