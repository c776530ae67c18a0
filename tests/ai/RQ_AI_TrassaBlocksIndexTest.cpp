// The grid over a route's blocks answers every position lookup exactly as walking the whole
// block list does.
#include <gtest/gtest.h>

#include <random>

#include "ai/AiGraphSupport.h"
#include "support/TestWorld.h"

using eng::Vec2;

namespace {

// A street grid of n x n junctions `pitch` metres apart, every street two-way, with diagonal
// shortcuts and a few zero-length and stop-marked edges for awkward cases.
RQ_AI_Trassa* StreetGrid(eng::World& w, int n, float pitch) {
    ai_test::Graph g(w, {});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) g.Add({i * pitch, j * pitch}, 3.5f);
    auto at = [n](int i, int j) { return j * n + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (i + 1 < n) g.Link(at(i, j), at(i + 1, j)), g.Link(at(i + 1, j), at(i, j));
            if (j + 1 < n) g.Link(at(i, j), at(i, j + 1)), g.Link(at(i, j + 1), at(i, j));
            if (i + 1 < n && j + 1 < n && (i + j) % 3 == 0) g.Link(at(i, j), at(i + 1, j + 1));
        }
    RQ_WayPoint* twin = g.Add({pitch, pitch}, 2);  // on top of a junction: a zero-length edge
    g.Link(at(1, 1), int(g.p.size()) - 1);
    twin->connect_to.push_back(g.p[size_t(at(2, 1))]);
    g.p[size_t(at(3, 3))]->stop = true;
    g.Dirs();
    RQ_AI_Trassa* t = ai_test::MakeRoute(w, RQ_AI_Trassa::Type::Traffic, {g.p[0]});
    t->Init();
    return t;
}

}  // namespace

TEST(RQ_AI_TrassaBlocksIndex, LookupsMatchTheFullWalkOverAStreetGrid) {
    eng::test::TestWorld tw;
    RQ_AI_Trassa* t = StreetGrid(tw.world(), 9, 60);
    RQ_AI_TrassaBlocks& b = *t->blocks;
    ASSERT_GT(b.Count(), 250);
    b.MarkBlocksByDist(200);  // a window for the racer-only lookups
    std::mt19937 rnd(42);
    std::uniform_real_distribution<float> coord(-150, 630), angle(0, 6.2831853f);
    int under = 0, outside = 0;
    for (int q = 0; q < 3000; ++q) {
        // Mostly on or near the streets, some anywhere, some on junction centres exactly.
        Vec2 p{coord(rnd), coord(rnd)};
        if (q % 3 == 0) p.x = std::round(p.x / 60) * 60 + (q % 7) - 3;
        if (q % 5 == 0) p = {std::round(p.x / 60) * 60, std::round(p.y / 60) * 60};
        const float a = angle(rnd);
        const Vec2 dir{std::cos(a), std::sin(a)};
        struct Answer {
            RQ_AI_TrassaBlock *underT, *underR, *perpT, *perpR, *inter, *near;
            int countT, countR;
            bool outT, outR;
            float distNear, label, labelInside;
            std::vector<RQ_AI_TrassaBlock*> around;
        };
        auto ask = [&](bool indexed) {
            b.indexed = indexed;
            Answer r{};
            r.underT = b.UnderBlock(true, p, dir, r.countT, r.outT);
            r.underR = b.UnderBlock(false, p, dir, r.countR, r.outR);
            r.perpT = b.FindByPerpendicular(p, true);
            r.perpR = b.FindByPerpendicular(p, false);
            r.inter = b.Intersecion(p);
            r.near = b.NearByPerpendicular(p, dir, r.distNear);
            r.label = b.GetDistByPos(p, true);
            r.labelInside = b.GetDistByPos(p, false);
            b.GetNear(p, 25, r.around);
            return r;
        };
        const Answer scan = ask(false), grid = ask(true);
        SCOPED_TRACE(::testing::Message() << "at " << p.x << " " << p.y);
        ASSERT_EQ(grid.underT, scan.underT);
        ASSERT_EQ(grid.underR, scan.underR);
        ASSERT_EQ(grid.countT, scan.countT);
        ASSERT_EQ(grid.countR, scan.countR);
        ASSERT_EQ(grid.outT, scan.outT);
        ASSERT_EQ(grid.outR, scan.outR);
        ASSERT_EQ(grid.perpT, scan.perpT);
        ASSERT_EQ(grid.perpR, scan.perpR);
        ASSERT_EQ(grid.inter, scan.inter);
        ASSERT_EQ(grid.near, scan.near);
        ASSERT_EQ(grid.distNear, scan.distNear);
        ASSERT_EQ(grid.label, scan.label);
        ASSERT_EQ(grid.labelInside, scan.labelInside);
        ASSERT_EQ(grid.around, scan.around);
        under += !scan.outT;
        outside += scan.outT;
    }
    // Both kinds of answers were asked for.
    EXPECT_GT(under, 500);
    EXPECT_GT(outside, 500);
}
