// Rays cast as a group (a car's wheels, together): each ray finds exactly what it finds alone.
#include <array>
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
