// Rays cast as a group (a car's wheels, together): each ray finds exactly what it finds alone.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/RaycastFiltered.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

using namespace eng;
using eng::test::PhysicsWorld;

namespace {

struct AcceptAll : RayHitFilter {
    bool Accept(const RaycastHit&) const override { return true; }
};
// Refuses one object's hits: the search must go on past them.
struct RefuseObject : RayHitFilter {
    const SceneObject* refused;
    explicit RefuseObject(const SceneObject* o) : refused(o) {}
    bool Accept(const RaycastHit& h) const override { return h.collider->object() != refused; }
};
// Refuses a layer as the wheels do: the search may leave that layer's colliders out.
struct RefuseLayer : RayHitFilter {
    int layer;
    explicit RefuseLayer(const char* name) : layer(Layers::NameToLayer(name)) {}
    bool Accept(const RaycastHit& h) const override { return h.layer != layer; }
    uint32_t RejectedLayers() const override { return 1u << layer; }
};

bool Bits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

}  // namespace

// The city in small: a mesh ground, a grid of kerbs and slabs of many sizes (a deep broadphase
// tree), two slabs whose tops overlap at one height (equal distances: the one met first wins),
// falling crates (the broadphase's moving set; the rest has come to rest in the other), a car
// body (the caster's own where a search leaves it out), and a kinematic bone on a layer that
// meets nothing (the query world).
struct SmallCity {
    SceneObject* twinA = nullptr;
    SceneObject* car = nullptr;
    explicit SmallCity(PhysicsWorld& pw) {
        pw.Ground(80, 16);
        for (int i = -6; i <= 6; ++i)
            for (int j = -6; j <= 6; ++j) {
                const float x = 6.0f * float(i), z = 6.0f * float(j);
                pw.Box("Kerb", {x + 2.5f, 0.1f, z}, {5, 0.2f + 0.01f * float((i + j) & 3), 0.3f}, 0);
                if ((i + j) % 3 == 0) pw.Box("Slab", {x - 1.5f, 0.05f, z + 2}, {3, 0.1f, 2.5f}, 0);
            }
        twinA = pw.Box("TwinA", {1, 0.5f, 1}, {2, 1, 2}, 0);
        pw.Box("TwinB", {1.5f, 0.5f, 1.5f}, {2, 1, 2}, 0);
        for (int k = 0; k < 6; ++k) pw.Box("Crate", {-8.0f + 3.0f * float(k), 1.2f + 0.1f * float(k), -7}, {1, 1, 1}, 5);
        car = pw.Box("Car", {-13, 0.6f, 10}, {1.8f, 0.5f, 4}, 5);
        car->GetComponent<Body>()->SetKinematic(true);
        SceneObject* bone = pw.Box("Bone", {7, 0.8f, -13}, {1, 1, 1}, 2, "RayCast");
        bone->GetComponent<Body>()->SetKinematic(true);
        pw.Step(8);
    }
};

TEST(PhysicsRayGroup, EachRayOfAGroupFindsWhatItFindsAlone) {
    PhysicsWorld pw;
    const SmallCity city(pw);
    SceneObject* twinA = city.twinA;
    SceneObject* car = city.car;

    // The twins' tie is real: one ray meets both tops at the same distance.
    std::array<RaycastHit, 16> all;
    const int n = Physics::RaycastAll(Ray({1.25f, 3, 1.25f}, Vec3::Down()), all, 5);
    std::map<std::string, float> top;
    for (int i = 0; i < n; ++i) top[all[size_t(i)].collider->object()->name] = all[size_t(i)].distance;
    ASSERT_TRUE(top.count("TwinA") && top.count("TwinB"));
    ASSERT_EQ(top["TwinA"], top["TwinB"]);

    const AcceptAll acceptAll;
    const RefuseObject refuseTwinA(twinA);
    const RefuseLayer refuseBones("RayCast");
    const struct {
        const char* name;
        const RayHitFilter* filter;
        const Body* skip;
    } searches[] = {{"all", &acceptAll, nullptr},
                    {"not TwinA", &refuseTwinA, nullptr},
                    {"not the bones' layer", &refuseBones, nullptr},
                    {"not the car", &acceptAll, car->GetComponent<Body>()}};
    std::map<std::string, int> answers;
    for (const auto& s : searches)
        for (float x = -15; x <= 15; x += 0.5f)
            for (float z = -15; z <= 15; z += 1.25f) {
                // A car's four wheels, one tilted, and rays that search nothing (no length, no
                // direction) in between.
                std::vector<GroupRay> group(6);
                group[0].ray = Ray({x - 0.8f, 2, z + 1.3f}, Vec3::Down());
                group[1].ray = Ray({x + 0.8f, 2, z + 1.3f}, Vec3::Down());
                group[2].ray = Ray({x, 2, z}, {0, 0, 0});
                group[3].ray = Ray({x - 0.8f, 2, z - 1.3f}, Vec3(0.1f, -1, 0.05f).Normalized());
                group[4].ray = Ray({x + 0.8f, 2, z - 1.3f}, Vec3::Down());
                group[5].ray = Ray({x, 2, z}, Vec3::Down());
                for (GroupRay& g : group) g.maxDistance = 2.5f;
                group[5].maxDistance = 0;
                RaycastNearestFilteredGroup(group, s.skip, *s.filter);
                for (size_t i = 0; i < group.size(); ++i) {
                    RaycastHit alone;
                    const bool found = RaycastNearestFiltered(group[i].ray, alone, group[i].maxDistance, s.skip, *s.filter);
                    const GroupRay& g = group[i];
                    ASSERT_EQ(g.found, found) << s.name << " ray " << i << " at " << x << " " << z;
                    if (!found) continue;
                    ++answers[g.hit.collider->object()->name];
                    EXPECT_EQ(g.hit.collider, alone.collider) << s.name << " ray " << i << " at " << x << " " << z;
                    EXPECT_TRUE(Bits(g.hit.point, alone.point) && Bits(g.hit.normal, alone.normal) &&
                                g.hit.distance == alone.distance && g.hit.triangleIndex == alone.triangleIndex &&
                                g.hit.body == alone.body)
                        << s.name << " ray " << i << " at " << x << " " << z;
                }
            }
    // Every kind of answer came up.
    for (const char* name : {"Ground", "Kerb", "Slab", "TwinA", "TwinB", "Crate", "Car", "Bone"})
        EXPECT_GT(answers[name], 0) << name;
}

// A filtered ray on its own answers as the nearest of all the hits the world's ray walk reports
// (RaycastAll), the one reported first winning a tie: point, normal, distance and triangle alike.
TEST(PhysicsRayGroup, AFilteredRayFindsTheNearestOfAllHits) {
    PhysicsWorld pw;
    const SmallCity city(pw);
    const AcceptAll acceptAll;
    std::map<std::string, int> answers;
    for (float x = -15; x <= 15; x += 0.5f)
        for (float z = -15; z <= 15; z += 1.25f)
            for (const Vec3& dir : {Vec3::Down(), Vec3(0.1f, -1, 0.05f).Normalized(), Vec3(-0.6f, -0.5f, 0.2f).Normalized()}) {
                const Ray ray({x, 2, z}, dir);
                std::array<RaycastHit, 32> all;
                const int n = Physics::RaycastAll(ray, all, 2.5f, Physics::kAllLayers, QueryTriggers::Ignore);
                const RaycastHit* nearest = nullptr;
                for (int i = 0; i < n; ++i)
                    if (!nearest || all[size_t(i)].distance < nearest->distance) nearest = &all[size_t(i)];
                RaycastHit h;
                const bool found = RaycastNearestFiltered(ray, h, 2.5f, nullptr, acceptAll);
                ASSERT_EQ(found, nearest != nullptr) << x << " " << z;
                if (!found) continue;
                ++answers[h.collider->object()->name];
                EXPECT_EQ(h.collider, nearest->collider) << x << " " << z;
                EXPECT_TRUE(Bits(h.point, nearest->point) && Bits(h.normal, nearest->normal) &&
                            h.distance == nearest->distance && h.triangleIndex == nearest->triangleIndex)
                    << x << " " << z;
            }
    for (const char* name : {"Ground", "Kerb", "Slab", "TwinA", "TwinB", "Crate", "Car", "Bone"})
        EXPECT_GT(answers[name], 0) << name;
}

// What the world's ray walk reports nearest along a ray (RaycastAll; the one reported first wins
// a tie), the answer a filtered ray that accepts everything must give.
bool NearestOfAll(const Ray& ray, float maxDistance, RaycastHit& nearest) {
    std::array<RaycastHit, 32> all;
    const int n = Physics::RaycastAll(ray, all, maxDistance, Physics::kAllLayers, QueryTriggers::Ignore);
    const RaycastHit* best = nullptr;
    for (int i = 0; i < n; ++i)
        if (!best || all[size_t(i)].distance < best->distance) best = &all[size_t(i)];
    if (best) nearest = *best;
    return best != nullptr;
}

bool SameHit(const RaycastHit& a, const RaycastHit& b) {
    return a.collider == b.collider && Bits(a.point, b.point) && Bits(a.normal, b.normal) && a.distance == b.distance &&
           a.triangleIndex == b.triangleIndex;
}

// Meshes: fine, bumpy, turned terrain, a kerb mesh lying in it and a dome the rays may start
// inside of (they meet its back faces). The rays of a group point every way, some far apart,
// some the same, short and long; ties on shared edges and corners come up on the grid. Each ray
// of a group finds what it finds alone and what the nearest of all hits is, also after the
// terrain moved and turned and after it was given another mesh.
TEST(PhysicsRayGroup, RaysMeetMeshTrianglesAsTheWorldsWalkDoes) {
    PhysicsWorld pw;
    auto bumpy = [](float amplitude) {
        auto m = MeshGen::Plane(24, 24, 40, 40);
        for (Vec3& v : m->vertices)
            v.y = amplitude * std::sin(0.7f * v.x) * std::cos(0.5f * v.z) + 0.02f * float(int(v.x * 7 + v.z * 3) % 5);
        m->RecalculateBounds();
        return m;
    };
    SceneObject* terrain = pw.Object("Terrain", {0.5f, 0, -0.25f});
    terrain->transform()->SetRotation(Quat::Euler(4, 30, -3));
    terrain->AddComponent<MeshCollider>()->SetMesh(bumpy(0.3f));
    SceneObject* kerb = pw.Object("Kerb", {1, 0.1f, 2});
    kerb->transform()->SetRotation(Quat::Euler(0, -20, 0));
    kerb->AddComponent<MeshCollider>()->SetMesh(MeshGen::SubdividedBox({1.5f, 0.4f, 7}, 6));
    SceneObject* dome = pw.Object("Dome", {-5, 0, -4});
    dome->AddComponent<MeshCollider>()->SetMesh(MeshGen::Sphere(3, 24, 12));
    pw.Step(2);

    const AcceptAll acceptAll;
    const RefuseObject refuseKerb(kerb);
    uint32_t seed = 7;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    std::map<std::string, int> answers;
    auto castAll = [&](const char* when) {
        for (const RayHitFilter* filter : {static_cast<const RayHitFilter*>(&acceptAll), static_cast<const RayHitFilter*>(&refuseKerb)})
            for (int k = 0; k < 300; ++k) {
                const float cx = next(-11, 11), cz = next(-11, 11), spread = (k % 3 == 0) ? 6.0f : 1.5f;
                std::vector<GroupRay> group(6);
                for (size_t i = 0; i < group.size(); ++i) {
                    Vec3 dir(next(-1, 1), next(-1, 0.3f), next(-1, 1));
                    if (i == 0) dir = Vec3::Down();
                    if (i == 1) dir = Vec3(1, 0, 0.5f);
                    const Vec3 origin(cx + next(-spread, spread), next(0.2f, 2.5f), cz + next(-spread, spread));
                    group[i].ray = Ray(origin, dir.Normalized());
                    group[i].maxDistance = i == 5 ? next(5, 30) : next(0.5f, 3);
                }
                // Rays down grid lines and corners of the terrain's mesh, and one twice.
                group[2].ray = Ray({std::round(cx), 2, std::round(cz * 5) / 5}, Vec3::Down());
                group[4] = group[3];
                RaycastNearestFilteredGroup(group, nullptr, *filter);
                for (size_t i = 0; i < group.size(); ++i) {
                    const GroupRay& g = group[i];
                    RaycastHit alone, nearest;
                    const bool found = RaycastNearestFiltered(g.ray, alone, g.maxDistance, nullptr, *filter);
                    ASSERT_EQ(g.found, found) << when << " group " << k << " ray " << i;
                    if (filter == &acceptAll) {
                        ASSERT_EQ(found, NearestOfAll(g.ray, g.maxDistance, nearest)) << when << " group " << k << " ray " << i;
                        if (found) {
                            EXPECT_TRUE(SameHit(alone, nearest)) << when << " group " << k << " ray " << i;
                        }
                    }
                    if (!found) continue;
                    ++answers[g.hit.collider->object()->name];
                    EXPECT_TRUE(SameHit(g.hit, alone)) << when << " group " << k << " ray " << i;
                }
            }
    };
    castAll("first");
    for (const char* name : {"Terrain", "Kerb", "Dome"}) EXPECT_GT(answers[name], 0) << name;

    // Moved and turned: the rays find the terrain where it is now.
    RaycastHit before, after;
    const Ray probe({3, 3, 3}, Vec3::Down());
    ASSERT_TRUE(RaycastNearestFiltered(probe, before, 6, nullptr, refuseKerb));
    EXPECT_EQ(before.collider->object(), terrain);
    terrain->transform()->SetPosition({0.5f, 0.7f, 0.3f});
    terrain->transform()->SetRotation(Quat::Euler(-6, 75, 2));
    pw.Step(1);
    ASSERT_TRUE(RaycastNearestFiltered(probe, after, 6, nullptr, refuseKerb));
    EXPECT_EQ(after.collider->object(), terrain);
    EXPECT_NE(after.distance, before.distance);
    answers.clear();
    castAll("moved");
    EXPECT_GT(answers["Terrain"], 0);

    // Another mesh on the same collider: its own triangles, none of the old ones.
    terrain->GetComponent<MeshCollider>()->SetMesh(bumpy(-0.8f));
    pw.Step(1);
    ASSERT_TRUE(RaycastNearestFiltered(probe, before, 6, nullptr, refuseKerb));
    EXPECT_NE(before.distance, after.distance);
    answers.clear();
    castAll("new mesh");
    EXPECT_GT(answers["Terrain"], 0);
}
