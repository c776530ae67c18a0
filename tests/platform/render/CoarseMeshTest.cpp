// The coarse version the GL backend draws of a dense mesh far away: fewer triangles over the
// mesh's own vertices, each still turned as before, hard edges and both sides of thin panels kept.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "platform/mesh/MeshGen.h"
#include "platform/render/backend/gl/CoarseMesh.h"

using namespace eng;
using eng::gfx::gl::CoarseMesh;
using eng::gfx::gl::MakeCoarse;

namespace {

CoarseMesh Coarse(const Mesh& m, int cells) {
    std::vector<const std::vector<uint32_t>*> lists;
    for (const SubMesh& s : m.subMeshes) lists.push_back(&s.indices);
    return MakeCoarse(m.vertices, m.normals, lists, cells);
}

// The side a triangle faces, seen along `from` (+1 or -1; 0 for one without area).
int Turn(const std::vector<Vec3>& v, const uint32_t* t, Vec3 from) {
    const float d = Vec3::Dot(Vec3::Cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]), from);
    return d > 1e-9f ? 1 : d < -1e-9f ? -1 : 0;
}

TEST(CoarseMesh, DenseSphereGetsFewerTrianglesOverItsOwnVerticesTurnedAsBefore) {
    auto sphere = MeshGen::Sphere(1, 96, 64);
    const std::vector<uint32_t>& full = sphere->subMeshes[0].indices;
    const CoarseMesh c = Coarse(*sphere, 16);
    EXPECT_NEAR(c.cell, 2.0f / 16, 1e-4f);
    ASSERT_EQ(c.subMeshes.size(), 1u);
    const std::vector<uint32_t>& t = c.subMeshes[0];
    EXPECT_EQ(c.triangles * 3, t.size());
    EXPECT_GT(c.triangles, 100u);
    EXPECT_LT(c.triangles, full.size() / 3 / 3);
    // The full sphere's triangles all face one way from its centre; the coarse ones do too, and
    // none is drawn twice or lacks a corner.
    const Vec3 centroid0 = (sphere->vertices[full[0]] + sphere->vertices[full[1]] + sphere->vertices[full[2]]) * (1 / 3.0f);
    const int outward = Turn(sphere->vertices, full.data(), centroid0);
    ASSERT_NE(outward, 0);
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
    size_t same = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
        ASSERT_LT(std::max({t[i], t[i + 1], t[i + 2]}), sphere->vertices.size());
        ASSERT_TRUE(t[i] != t[i + 1] && t[i + 1] != t[i + 2] && t[i] != t[i + 2]);
        const int k = t[i] < t[i + 1] ? (t[i] < t[i + 2] ? 0 : 2) : (t[i + 1] < t[i + 2] ? 1 : 2);
        EXPECT_TRUE(seen.insert({t[i + k], t[i + (k + 1) % 3], t[i + (k + 2) % 3]}).second) << "triangle " << i / 3;
        const Vec3 mid = (sphere->vertices[t[i]] + sphere->vertices[t[i + 1]] + sphere->vertices[t[i + 2]]) * (1 / 3.0f);
        same += Turn(sphere->vertices, &t[i], mid) == outward;
    }
    EXPECT_GE(double(same), 0.95 * double(c.triangles));
}

TEST(CoarseMesh, FacesOfABoxStayApartAndBothSidesOfAPanelStay) {
    // A finely divided box gathered into 2 x 2 x 2 cells: every triangle left joins vertices of
    // one face (its corners share the face's normal), so the edges stay hard.
    auto box = MeshGen::SubdividedBox({2, 2, 2}, 8);
    const CoarseMesh c = Coarse(*box, 2);
    ASSERT_GT(c.triangles, 0u);
    EXPECT_LT(c.triangles, box->subMeshes[0].indices.size() / 3);
    for (const std::vector<uint32_t>& t : c.subMeshes)
        for (size_t i = 0; i < t.size(); i += 3) {
            const Vec3 n = box->normals[t[i]];
            EXPECT_NEAR(Vec3::Dot(n, box->normals[t[i + 1]]), 1, 1e-4f) << "triangle " << i / 3;
            EXPECT_NEAR(Vec3::Dot(n, box->normals[t[i + 2]]), 1, 1e-4f) << "triangle " << i / 3;
        }

    // A divided panel drawn from both sides over the same vertices: the coarse one faces both ways.
    auto panel = MeshGen::Plane(2, 2, 8, 8);
    std::vector<uint32_t> both = panel->subMeshes[0].indices;
    for (size_t i = 0; i < panel->subMeshes[0].indices.size(); i += 3)
        both.insert(both.end(), {panel->subMeshes[0].indices[i], panel->subMeshes[0].indices[i + 2],
                                 panel->subMeshes[0].indices[i + 1]});
    panel->subMeshes[0].indices = both;
    const CoarseMesh p = Coarse(*panel, 2);
    int up = 0, down = 0;
    const std::vector<uint32_t>& t = p.subMeshes[0];
    for (size_t i = 0; i < t.size(); i += 3) (Turn(panel->vertices, &t[i], {0, 1, 0}) > 0 ? up : down)++;
    EXPECT_GT(up, 0);
    EXPECT_EQ(up, down);
}

TEST(CoarseMesh, SubMeshesShareStandInsAndBadInputGivesNone) {
    // Two sub-meshes over one divided plane (its halves): a vertex on their seam stands for itself
    // and its cell in both, so the halves still meet.
    auto plane = MeshGen::Plane(2, 2, 8, 8);
    const std::vector<uint32_t> all = plane->subMeshes[0].indices;
    const size_t half = all.size() / 6 * 3;
    std::vector<uint32_t> a(all.begin(), all.begin() + long(half)), b(all.begin() + long(half), all.end());
    const CoarseMesh c = MakeCoarse(plane->vertices, plane->normals, {&a, &b}, 4);
    ASSERT_EQ(c.subMeshes.size(), 2u);
    std::set<uint32_t> inA(c.subMeshes[0].begin(), c.subMeshes[0].end()), shared;
    for (uint32_t i : c.subMeshes[1])
        if (inA.count(i)) shared.insert(i);
    EXPECT_GE(shared.size(), 3u) << "the halves meet along the seam";

    struct Case {
        const char* name;
        std::vector<Vec3> vertices;
        std::vector<uint32_t> indices;
        bool made;
        size_t triangles;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"no vertices", {}, {0, 1, 2}, false, 0},
        {"a vertex not a number", {{0, 0, 0}, {1, nan, 0}, {0, 0, 1}}, {0, 1, 2}, false, 0},
        {"all in one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1, 2}, false, 0},
        {"an index past the vertices counts as vertex 0", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}, true, 0},
        {"a trailing part of a triangle is left out", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 1}, true, 1},
    };
    for (const Case& k : cases) {
        const CoarseMesh m = MakeCoarse(k.vertices, {}, {&k.indices}, 8);
        EXPECT_EQ(m.cell > 0, k.made) << k.name;
        EXPECT_EQ(m.triangles, k.triangles) << k.name;
    }
}

}  // namespace
