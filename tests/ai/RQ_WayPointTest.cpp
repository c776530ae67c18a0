// The way-point graph: road edges, links, the registry and the across-the-road direction the
// content tool computes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ai/AiGraphSupport.h"
#include "support/ExpectMath.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;
using eng::test::ExpectVec;

TEST(RQ_WayPoint, RoadEdgesMoveInwardByTheOffsetAndCrossOverBeyondTheRadius) {
    eng::test::TestWorld tw;
    ai_test::Graph g(tw.world(), {{10, 20}}, 3);
    RQ_WayPoint* w = g.p[0];
    w->dir = {0, 0, 1};
    ExpectVec(w->GetLeft(0), {10, 0, 17}, 1e-5f);
    ExpectVec(w->GetRight(0), {10, 0, 23}, 1e-5f);
    ExpectVec(w->GetLeft(1), {10, 0, 18}, 1e-5f);
    // At the radius both edges meet at the way point; beyond it they swap sides.
    ExpectVec(w->GetLeft(3), {10, 0, 20}, 1e-5f);
    ExpectVec(w->GetRight(3), {10, 0, 20}, 1e-5f);
    ExpectVec(w->GetLeft(4), {10, 0, 21}, 1e-5f);
    ExpectVec(w->GetRight(4), {10, 0, 19}, 1e-5f);
}

TEST(RQ_WayPoint, LinksAndPredecessorsFollowTheRegistry) {
    eng::test::TestWorld tw;
    ai_test::Graph g(tw.world(), {{0, 0}, {0, 10}, {10, 10}, {50, 50}});
    g.Link(0, 1);
    g.Link(2, 1);
    g.p[0]->connect_to.push_back(nullptr);  // empty entries are skipped
    EXPECT_TRUE(g.p[0]->isConnected(g.p[1]));
    EXPECT_TRUE(g.p[1]->isConnected(g.p[0]));
    EXPECT_FALSE(g.p[0]->isConnected(g.p[2]));
    EXPECT_EQ(RQ_WayPoint::GetAllConnectedTo(g.p[1]), (std::vector<RQ_WayPoint*>{g.p[0], g.p[2]}));
    EXPECT_TRUE(RQ_WayPoint::GetAllConnectedTo(g.p[3]).empty());

    // A destroyed way point leaves the registry.
    tw.world().Destroy(g.p[2]->object());
    tw.Step();
    EXPECT_EQ(RQ_WayPoint::GetAllConnectedTo(g.p[1]), (std::vector<RQ_WayPoint*>{g.p[0]}));
    EXPECT_THROW(
        try { g.p[0]->ToBack(); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Need impelemtn back");
            throw;
        },
        std::runtime_error);
}

TEST(RQ_WayPoint, BuildDirPointsFromTheLeftEdgeToTheRightOne) {
    struct Case {
        const char* name;
        std::vector<Vec2> pts;  // the way point under test is pts[0]
        std::vector<std::pair<int, int>> links;
        Vec3 dir;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        // Only a successor ahead (+z): a quarter turn left of (P - N), that is +x, the right side.
        {"lone successor", {{0, 0}, {0, 10}}, {{0, 1}}, {1, 0, 0}},
        {"lone predecessor", {{0, 0}, {0, -10}}, {{1, 0}}, {1, 0, 0}},
        {"straight through", {{0, 0}, {0, -10}, {0, 10}}, {{1, 0}, {0, 2}}, {1, 0, 0}},
        // Coming in along +x and turning left onto +z: the right side points between -z and +x.
        {"left turn", {{0, 0}, {-10, 0}, {0, 10}}, {{1, 0}, {0, 2}}, {h, 0, -h}},
        // Two successors fold into their midpoint.
        {"fork", {{0, 0}, {-10, 10}, {10, 10}}, {{0, 1}, {0, 2}}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::test::TestWorld tw;
        ai_test::Graph g(tw.world(), {});
        for (Vec2 v : c.pts) g.Add(v);
        for (auto [a, b] : c.links) g.Link(a, b);
        g.p[0]->dir = {0, 0, 0};
        g.p[0]->BuildDir();
        ExpectVec(g.p[0]->dir, c.dir, 1e-5f);
    }
}

TEST(RQ_WayPoint, BuildDirKeepsTheStoredDirWithoutNeighboursAndIgnoresOtherParents) {
    eng::test::TestWorld tw;
    ai_test::Graph g(tw.world(), {{0, 0}});
    g.p[0]->dir = {0, 0, -1};
    g.p[0]->BuildDir();
    ExpectVec(g.p[0]->dir, {0, 0, -1}, 0);

    // The only predecessor lives under another parent: as if there were none.
    ai_test::Graph other(tw.world(), {{0, -10}}, 3, "Other");
    other.p[0]->connect_to.push_back(g.p[0]);
    g.p[0]->BuildDir();
    ExpectVec(g.p[0]->dir, {0, 0, -1}, 0);
    // UpAllDirs runs the same over the whole registry.
    g.Add({-10, 0});
    g.Link(1, 0);
    RQ_WayPoint::UpAllDirs();
    ExpectVec(g.p[0]->dir, {0, 0, -1}, 1e-5f);  // travelling +x: the right side is -z
    ExpectVec(other.p[0]->dir, {1, 0, 0}, 1e-5f);
}
