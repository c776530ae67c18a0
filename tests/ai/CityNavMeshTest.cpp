// The navigation mesh over a corner of the city's ground (the streets and a block slab with its
// buildings on it): paths keep to the streets and the pavement, round the buildings, and never
// up onto a roof.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Collider.h"
#include "support/TestWorld.h"

namespace eng::test {
namespace {

// The block whose centre is (-180, -180) and the four streets round it.
constexpr float kMin = -250, kMax = -110;

struct Footprint {
    Vec3 min, max;
};

// Does the flat segment a-b cross the rectangle (shrunk by a margin the agent keeps anyway)?
bool Crosses(Vec3 a, Vec3 b, const Footprint& f) {
    const float m = 0.2f;
    float t0 = 0, t1 = 1;
    const float p[2] = {a.x, a.z}, d[2] = {b.x - a.x, b.z - a.z};
    const float lo[2] = {f.min.x + m, f.min.z + m}, hi[2] = {f.max.x - m, f.max.z - m};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-6f) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        float u = (lo[k] - p[k]) / d[k], v = (hi[k] - p[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

struct CityCorner {
    TestWorld tw{true, TestWorld::HeadlessConfig(), TestWorld::Renderer::Null};
    std::vector<Footprint> buildings;
    bool built = false;

    CityCorner() {
        RQ_Game_Camera::firstCam = nullptr;
        Layers::Load(App::ContentDir() + "/layers.xml");
        Content::LoadScene(tw.world(), "Main", 0);
        Content::LoadScene(tw.world(), "City", 1);
        std::vector<Vec3> v;
        std::vector<uint32_t> t;
        for (const char* root : {"Streets", "Blocks"}) {
            SceneObject* o = tw.world().Find(root);
            EXPECT_NE(o, nullptr) << root;
            if (o) NavMesh::CollectGeometry(o, v, t);
        }
        NavMeshBuildSettings s;
        s.useLimit = true;
        s.limit.SetMinMax({kMin, -5, kMin}, {kMax, 40, kMax});
        std::string error;
        built = NavMesh::Build(v, t, s, &error);
        EXPECT_TRUE(built) << error;
        for (BoxCollider* b : tw.world().FindObjectsOfType<BoxCollider>()) {
            if (b->object()->name.rfind("Building", 0) != 0) continue;
            const Vec3 c = b->transform()->position() + b->center(), h = b->size() * 0.5f;
            if (c.x + h.x < kMin || c.x - h.x > kMax || c.z + h.z < kMin || c.z - h.z > kMax) continue;
            buildings.push_back({c - h, c + h});
        }
    }
    ~CityCorner() { NavMesh::Clear(); }
};

TEST(CityNavMesh, PathsGoRoundTheBuildingsAndNotUpThem) {
    CityCorner city;
    ASSERT_TRUE(city.built);
    ASSERT_FALSE(city.buildings.empty()) << "the block has its buildings";

    // Across the block, from the street on its west side to the one on its east side.
    const Vec3 from(-240, 0, -180), to(-120, 0, -180);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, path));
    EXPECT_TRUE(path.complete);
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_LT((path.corners.front() - from).Magnitude(), 0.6f);
    EXPECT_LT((path.corners.back() - to).Magnitude(), 0.6f);
    for (size_t i = 0; i + 1 < path.corners.size(); ++i) {
        EXPECT_LT(path.corners[i].y, 0.6f) << "corner " << i << " is on the ground or the pavement";
        for (const Footprint& b : city.buildings)
            EXPECT_FALSE(Crosses(path.corners[i], path.corners[i + 1], b)) << "leg " << i << " runs through a building";
    }

    // A roof is a flat top too, but nothing walks up 9 m of wall to it.
    const Footprint& house = city.buildings.front();
    const Vec3 roof((house.min.x + house.max.x) / 2, house.max.y, (house.min.z + house.max.z) / 2);
    Vec3 onRoof;
    ASSERT_TRUE(NavMesh::SamplePosition(roof, 1.5f, onRoof));
    NavMeshPath up;
    NavMesh::CalculatePath(from, onRoof, up);
    EXPECT_FALSE(up.complete);
}

}  // namespace
}  // namespace eng::test
