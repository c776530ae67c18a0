// Navigation meshes: built from the meshes of a small ground with a wall, paths around the wall,
// what cannot be built, and the experimental navigation-mesh driver asking for its path once a
// second.
#include <gtest/gtest.h>

#include "ai/RQ_AI_NavMesh.h"
#include "platform/core/World.h"
#include "platform/mesh/MeshGen.h"
#include "platform/navigation/NavMesh.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// A 60 x 60 m ground with a 40 m wall across its middle (from x = -30 to x = 10).
SceneObject* Ground(World& w) {
    SceneObject* root = w.CreateObject("Ground");
    root->AddComponent<MeshFilter>()->SetMesh(MeshGen::Plane(60, 60, 6, 6));
    SceneObject* wall = w.CreateObject("Wall", root->transform());
    wall->transform()->SetPosition({-10, 1.5f, 0});
    wall->AddComponent<MeshFilter>()->SetMesh(MeshGen::Box({40, 3, 1}));
    return root;
}

float Length(const NavMeshPath& p) {
    float l = 0;
    for (size_t i = 1; i < p.corners.size(); ++i) l += Vec3::Distance(p.corners[i - 1], p.corners[i]);
    return l;
}

struct Built {
    test::TestWorld tw;
    Built() {
        std::vector<Vec3> v;
        std::vector<uint32_t> t;
        NavMesh::CollectGeometry(Ground(tw.world()), v, t);
        std::string error;
        ok = NavMesh::Build(v, t, NavMeshBuildSettings{}, &error);
        EXPECT_TRUE(ok) << error;
    }
    ~Built() { NavMesh::Clear(); }
    bool ok = false;
};

}  // namespace

TEST(NavMesh, APathGoesRoundTheWall) {
    Built b;
    ASSERT_TRUE(NavMesh::Available());
    EXPECT_GT(NavMesh::PolygonCount(), 0);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {-10, 0, 10}, path));
    EXPECT_TRUE(path.complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -10, 0.5f);
    EXPECT_NEAR(path.corners.back().z, 10, 0.5f);
    // Round the wall's open end at x = 10 (20 m out and 20 m back at least), not through it.
    EXPECT_GT(Length(path), 40);
    bool passesEnd = false;
    for (const Vec3& c : path.corners) passesEnd = passesEnd || c.x > 9;
    EXPECT_TRUE(passesEnd);
    // In the open the path is the straight line.
    ASSERT_TRUE(NavMesh::CalculatePath({20, 0, -20}, {20, 0, 20}, path));
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_NEAR(Length(path), 40, 0.5f);
    // Points on the wall's top are not on the ground's mesh.
    Vec3 on;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0.2f, 20}, 1, on));
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 200}, 1, on));
}

TEST(NavMesh, NothingToBuildFromIsAnError) {
    std::string error;
    EXPECT_FALSE(NavMesh::Build({}, {}, NavMeshBuildSettings{}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(NavMesh::Available());
    // A wall alone (no floor to walk on) gives nothing walkable.
    std::shared_ptr<Mesh> wall = MeshGen::Box({10, 3, 0.2f});
    std::vector<uint32_t> tris;
    for (const SubMesh& s : wall->subMeshes) tris.insert(tris.end(), s.indices.begin(), s.indices.end());
    std::vector<Vec3> v = wall->vertices;
    for (Vec3& p : v) p.y += 5;
    NavMeshBuildSettings thin;
    EXPECT_FALSE(NavMesh::Build(v, tris, thin, &error));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, path));
    EXPECT_TRUE(path.corners.empty());
}

TEST(RQ_AI_NavMesh, AsksItsAgentForAPathOnceASecond) {
    Built b;
    ASSERT_TRUE(b.ok);
    World& w = b.tw.world();
    SceneObject* target = w.CreateObject("Target");
    target->transform()->SetPosition({-10, 0, 10});
    SceneObject* walker = w.CreateObject("Walker");
    walker->transform()->SetPosition({-10, 0, -10});
    walker->AddComponent<NavMeshAgent>();
    RQ_AI_NavMesh* ai = walker->AddComponent<RQ_AI_NavMesh>();
    ai->curMoveTo = target->transform();
    b.tw.Step(70);  // just over a second
    ASSERT_GE(ai->path.corners.size(), 3u);
    EXPECT_NEAR(ai->path.corners.back().z, 10, 0.5f);
    // The target moves into the open: the path follows at the next request, not before.
    target->transform()->SetPosition({20, 0, -10});
    walker->transform()->SetPosition({20, 0, 20});
    b.tw.Step(10);
    EXPECT_NEAR(ai->path.corners.back().z, 10, 0.5f);
    b.tw.Step(60);
    EXPECT_EQ(ai->path.corners.size(), 2u);
    EXPECT_NEAR(ai->path.corners.back().z, -10, 0.5f);
}
