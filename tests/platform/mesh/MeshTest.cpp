/*
 * Checks mesh generation, the recalculation of derived mesh data, and the text specs that build
 * meshes. The generator table goes through CheckSurface, which validates the arrays and then walks
 * vertices and triangles, while counts, bounds and volumes are compared with values worked out by
 * hand. The Mesh tests mostly build tiny meshes from literal vertices, so results can be followed
 * on paper. Winding matters throughout: Cross(b - a, c - a) has to point to the visible side. Each
 * test builds its own meshes.
 */
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace eng {
namespace {

Vec3 Tan3(Vec4 t) { return {t.x, t.y, t.z}; }

// Checks what every generated mesh promises: full attribute arrays, unit normals, unit tangents
// orthogonal to the normals with w = +-1, white colours, and every triangle non-degenerate with
// its geometric normal Cross(b - a, c - a) on the side of its vertex normals. For convex shapes
// around the origin (closed) the vertex normals and faces also point away from the centre, the
// faces close up (vector area sum zero) and the enclosed volume is positive.
void CheckSurface(const Mesh& m, const std::string& label, bool closed) {
    SCOPED_TRACE(label);
    std::string why;
    // Runs first because the loops below index the arrays directly. Validate accepts a mesh whose
    // optional arrays are empty, so the size checks are still needed. A failed ASSERT leaves only
    // this helper, not the calling test.
    ASSERT_TRUE(m.Validate(&why)) << why;
    const size_t n = m.vertices.size();
    ASSERT_GT(n, 0u);
    ASSERT_EQ(m.normals.size(), n);
    ASSERT_EQ(m.uv.size(), n);
    ASSERT_EQ(m.tangents.size(), n);
    ASSERT_EQ(m.colors.size(), n);
    ASSERT_EQ(m.SubMeshCount(), 1);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 nn = m.normals[i];
        const Vec4 t = m.tangents[i];
        EXPECT_NEAR(nn.Magnitude(), 1.0f, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(Tan3(t).Magnitude(), 1.0f, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(Vec3::Dot(nn, Tan3(t)), 0.0f, 1e-4f) << "vertex " << i;
        EXPECT_TRUE(t.w == 1.0f || t.w == -1.0f) << "vertex " << i << " w " << t.w;
        EXPECT_TRUE(m.colors[i].r == 255 && m.colors[i].g == 255 && m.colors[i].b == 255 && m.colors[i].a == 255);
        if (closed) {
            EXPECT_GT(Vec3::Dot(nn, m.vertices[i]), 0.0f) << "vertex " << i << " normal points inward";
        }
    }
    const std::vector<uint32_t>& idx = m.Triangles();
    ASSERT_EQ(idx.size() % 3, 0u);
    Vec3 areaSum;
    double volume = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
        const Vec3 a = m.vertices[idx[t]], b = m.vertices[idx[t + 1]], c = m.vertices[idx[t + 2]];
        // Left at full length, which is twice the triangle's area, because the vector area sum
        // below needs the area as weight.
        const Vec3 face = Vec3::Cross(b - a, c - a);
        const Vec3 vn = m.normals[idx[t]] + m.normals[idx[t + 1]] + m.normals[idx[t + 2]];
        EXPECT_GT(face.Magnitude(), 1e-7f) << "triangle " << t / 3 << " has no area";
        EXPECT_GT(Vec3::Dot(face.Normalized(), vn.Normalized()), 0.0f)
            << "triangle " << t / 3 << " wound against its vertex normals";
        if (closed) {
            EXPECT_GT(Vec3::Dot(face, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3 << " faces inward";
        }
        // Over a closed surface these vectors cancel; a missing triangle leaves its own vector,
        // with twice its area as length.
        areaSum += face;
        // Signed volume of the tetrahedron from the origin to the triangle. Faces wound outward
        // add and faces wound inward subtract, so an inside-out surface gives a negative total.
        volume += Vec3::Dot(a, Vec3::Cross(b, c)) / 6.0;
    }
    if (closed) {
        EXPECT_NEAR(areaSum.Magnitude(), 0.0f, 1e-3f) << "surface has a hole";
        EXPECT_GT(volume, 0.0);
    }
}

// One generator call with its expected result. The extents are half sizes, so a box 2 wide has
// extent 1.
struct GenCase {
    const char* label;
    std::function<std::shared_ptr<Mesh>()> make;
    int vertices, triangles;
    Vec3 extents;
    bool closed;
    double volume;  // expected enclosed volume for closed meshes (0: not checked exactly)
};

TEST(MeshGen, GeneratorsGiveCountsBoundsAndOutwardClockwiseFaces) {
    const float pi = kPi;
    // Seams and hard edges repeat positions. A box has 4 vertices on each of 6 faces; 3 divisions
    // make that 6 * 4 * 4 = 96, with 6 * 3 * 3 * 2 = 108 triangles. A sphere of 8 segments and 6
    // rings has 9 * 7 = 63 vertices and, with single triangles at the poles, 2 * 8 * 5 = 80
    // triangles. One ring is raised to 2, giving 5 * 3 = 15 vertices.
    const GenCase cases[] = {
        {"box", [] { return MeshGen::Box({2, 1, 4}); }, 24, 12, {1, 0.5f, 2}, true, 8.0},
        {"box with negative size", [] { return MeshGen::Box({-2, 1, -4}); }, 24, 12, {1, 0.5f, 2}, true, 8.0},
        {"subbox", [] { return MeshGen::SubdividedBox({2, 1, 4}, 3); }, 96, 108, {1, 0.5f, 2}, true, 8.0},
        {"subbox 0 divisions", [] { return MeshGen::SubdividedBox({1, 1, 1}, 0); }, 24, 12, {0.5f, 0.5f, 0.5f}, true,
         1.0},
        {"cylinder", [] { return MeshGen::Cylinder(0.5f, 2, 8); }, 36, 32, {0.5f, 1, 0.5f}, true,
         4.0 * 0.25 * std::sin(pi / 4) * 2.0},  // 8 triangles of the octagon, times the height
        {"sphere", [] { return MeshGen::Sphere(0.5f, 8, 6); }, 63, 80, {0.5f, 0.5f, 0.5f}, true, 0},
        {"sphere with too few rings (an octahedron)", [] { return MeshGen::Sphere(1, 4, 1); }, 15, 8, {1, 1, 1}, true, 4.0 / 3.0},
        {"capsule", [] { return MeshGen::Capsule(0.5f, 3, 16); }, 170, 256, {0.5f, 1.5f, 0.5f}, true, 0},
        {"capsule clamped to a sphere", [] { return MeshGen::Capsule(0.5f, 0.2f, 16); }, 153, 224,
         {0.5f, 0.5f, 0.5f}, true, 0},
        {"capsule with negative radius", [] { return MeshGen::Capsule(-0.5f, 3, 16); }, 170, 256, {0.5f, 1.5f, 0.5f},
         true, 0},
        {"plane", [] { return MeshGen::Plane(10, 20, 4, 2); }, 15, 16, {5, 0, 10}, false, 0},
        {"quad", [] { return MeshGen::Quad(2, 1); }, 4, 2, {1, 0.5f, 0}, false, 0},
    };
    for (const GenCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::shared_ptr<Mesh> m = c.make();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->VertexCount(), c.vertices);
        EXPECT_EQ(m->Triangles().size(), static_cast<size_t>(c.triangles) * 3);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(m->bounds.center[a], 0.0f, 1e-5f) << "axis " << a;
            EXPECT_NEAR(m->bounds.extents[a], c.extents[a], 1e-5f) << "axis " << a;
        }
        CheckSurface(*m, c.label, c.closed);
        // CheckSurface only asks for a positive volume; this compares the exact one. The octagonal
        // cylinder gives 4 * 0.25 * 0.7071 * 2 = 1.414, less than the 1.571 of a round one.
        if (c.volume > 0) {
            double volume = 0;
            const std::vector<uint32_t>& idx = m->Triangles();
            for (size_t t = 0; t < idx.size(); t += 3)
                volume += Vec3::Dot(m->vertices[idx[t]], Vec3::Cross(m->vertices[idx[t + 1]], m->vertices[idx[t + 2]])) / 6.0;
            EXPECT_NEAR(volume, c.volume, 1e-4 * c.volume);
        }
    }
}

TEST(MeshGen, FlatMeshesFaceTheirDocumentedSide) {
    // The plane faces up, the quad faces -z (a camera at -z looking +z sees its front).
    struct Flat {
        std::shared_ptr<Mesh> mesh;
        Vec3 normal;
    } const flats[] = {{MeshGen::Plane(3, 2, 3, 2), Vec3::Up()}, {MeshGen::Quad(1, 1), Vec3::Back()}};
    for (const Flat& f : flats) {
        SCOPED_TRACE(f.mesh->name);
        for (const Vec3& nn : f.mesh->normals) EXPECT_EQ(nn, f.normal);
        const std::vector<uint32_t>& idx = f.mesh->Triangles();
        for (size_t t = 0; t < idx.size(); t += 3) {
            const Vec3 a = f.mesh->vertices[idx[t]], b = f.mesh->vertices[idx[t + 1]], c = f.mesh->vertices[idx[t + 2]];
            // Only the sign matters: a triangle wound the other way gives a negative product even
            // when the stored normals are right.
            EXPECT_GT(Vec3::Dot(Vec3::Cross(b - a, c - a), f.normal), 0.0f) << "triangle " << t / 3;
        }
    }
    // Quad uv: (0, 0) at -x -y, u along +x, v along +y.
    std::shared_ptr<Mesh> q = MeshGen::Quad(2, 4);
    for (int i = 0; i < q->VertexCount(); ++i) {
        EXPECT_FLOAT_EQ(q->uv[i].x, q->vertices[i].x / 2 + 0.5f);
        EXPECT_FLOAT_EQ(q->uv[i].y, q->vertices[i].y / 4 + 0.5f);
    }
}

TEST(MeshGen, SubdividedBoxSharesVerticesWithinAFace) {
    std::shared_ptr<Mesh> m = MeshGen::SubdividedBox({1, 1, 1}, 4);
    // Every position appears once per face it lies on: inner points of a face once, edge points
    // twice, corners three times.
    int once = 0, twice = 0, thrice = 0;
    for (const Vec3& p : m->vertices) {
        int same = 0;
        // Counts the vertex itself too, so a position that occurs once gives 1. The tolerance is
        // far below the grid step of 0.25, so neighbours are never merged.
        for (const Vec3& q : m->vertices) same += Vec3::Distance(p, q) < 1e-5f;
        once += same == 1;
        twice += same == 2;
        thrice += same == 3;
    }
    // Four divisions give 5 * 5 points per face, 150 in all: 54 inside faces, 72 on edges and 24
    // at corners.
    EXPECT_EQ(once, 6 * 3 * 3);
    EXPECT_EQ(twice, 12 * 3 * 2);
    EXPECT_EQ(thrice, 8 * 3);
}

TEST(Mesh, RecalculateNormalsOnABoxGivesItsFaceNormals) {
    // The cross product of two edges shrinks with the square of the scale: a 2 by 1 face goes from
    // 2 to 0.000002. Too coarse a cutoff for degenerate triangles would drop such faces.
    for (float scale : {1.0f, 0.001f}) {  // millimetre faces too
        SCOPED_TRACE(scale);
        std::shared_ptr<Mesh> box = MeshGen::Box({2 * scale, 1 * scale, 3 * scale});
        const std::vector<Vec3> expected = box->normals;
        // Wiped so that the generator's normals cannot pass as recalculated ones.
        box->normals.assign(box->normals.size(), Vec3());
        box->RecalculateNormals();
        ASSERT_EQ(box->normals.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_LT(Vec3::Distance(box->normals[i], expected[i]), 1e-5f) << "vertex " << i;
    }
}

TEST(Mesh, RecalculateNormalsWeightsByArea) {
    // Vertex 0 is shared by a 2x2 triangle facing +y and a 1x1 triangle facing +x.
    Mesh m;
    m.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 7, 7}};
    m.SetTriangles({0, 1, 2, 0, 3, 4});
    m.RecalculateNormals();
    // The cross products are (0, 4, 0) and (1, 0, 0), each twice its triangle's area in length,
    // and their sum is (1, 4, 0). Averaging unit normals would give the direction (1, 1, 0)
    // instead.
    EXPECT_LT(Vec3::Distance(m.normals[0], Vec3(1, 4, 0).Normalized()), 1e-5f);
    EXPECT_LT(Vec3::Distance(m.normals[1], Vec3::Up()), 1e-6f);
    EXPECT_LT(Vec3::Distance(m.normals[3], Vec3::Right()), 1e-6f);
    EXPECT_EQ(m.normals[5], Vec3());  // used by no triangle
}

TEST(Mesh, RecalculateTangentsFollowsUvAndHandedness) {
    // A square in the xz plane facing +y with u along +x; v along +z, then mirrored (v along -z).
    for (float vSign : {1.0f, -1.0f}) {
        SCOPED_TRACE(vSign);
        Mesh m;
        m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
        m.normals.assign(4, Vec3::Up());
        m.uv = {{0, 0}, {0, vSign}, {1, 0}, {1, vSign}};
        m.SetTriangles({0, 1, 2, 1, 3, 2});
        m.RecalculateTangents();
        ASSERT_EQ(m.tangents.size(), 4u);
        for (const Vec4& t : m.tangents) {
            // The tangent follows u and stays +x in both passes; only w changes. Cross(up, right)
            // is (0, 0, -1), so w has to be -1 for v along +z and 1 for the mirrored case.
            EXPECT_LT(Vec3::Distance(Tan3(t), Vec3::Right()), 1e-6f);
            // The bitangent rebuilt from n, t and w runs along +v.
            const Vec3 b = Vec3::Cross(Vec3::Up(), Tan3(t)) * t.w;
            EXPECT_LT(Vec3::Distance(b, Vec3(0, 0, vSign)), 1e-6f);
        }
    }
    // A tangent along the uv direction is made orthogonal to a tilted normal.
    Mesh tilted;
    tilted.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    tilted.normals.assign(3, Vec3(1, 1, 0).Normalized());
    tilted.uv = {{0, 0}, {0, 1}, {1, 0}};
    tilted.SetTriangles({0, 1, 2});
    tilted.RecalculateTangents();
    for (const Vec4& t : tilted.tangents) {
        EXPECT_NEAR(Vec3::Dot(Tan3(t), tilted.normals[0]), 0.0f, 1e-6f);
        // With n = (0.707, 0.707, 0) and the uv direction (1, 0, 0), removing the part along n
        // leaves (0.5, -0.5, 0), which is then scaled to unit length.
        EXPECT_LT(Vec3::Distance(Tan3(t), Vec3(1, -1, 0).Normalized()), 1e-5f);
    }
    // Without uv every tangent is (1, 0, 0, 1).
    Mesh plain;
    plain.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    plain.SetTriangles({0, 1, 2});
    plain.RecalculateTangents();
    ASSERT_EQ(plain.tangents.size(), 3u);
    for (const Vec4& t : plain.tangents) EXPECT_EQ(t, Vec4(1, 0, 0, 1));
}

TEST(Mesh, BoundsEncloseExactlyTheVertices) {
    Mesh m;
    // Minimum and maximum each mix components of different vertices, and the box leaves out the
    // origin, so bounds grown from an initial zero point would fail.
    m.vertices = {{2, 5, -1}, {3, 4, -2}, {2.5f, 6, -1.5f}};
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds.Min(), Vec3(2, 4, -2));
    EXPECT_EQ(m.bounds.Max(), Vec3(3, 6, -1));
    m.vertices.clear();
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds.center, Vec3());
    EXPECT_EQ(m.bounds.extents, Vec3());
}

TEST(Mesh, SubMeshesGrowOnSetTriangles) {
    Mesh m;
    m.vertices.resize(4);
    EXPECT_EQ(m.SubMeshCount(), 0);
    EXPECT_TRUE(m.Triangles(0).empty());
    // Writing sub-mesh 2 of a mesh without any creates 0 and 1 as empty ones, so the triangles
    // keep the number they were set under.
    m.SetTriangles({0, 1, 2}, 2);
    EXPECT_EQ(m.SubMeshCount(), 3);
    EXPECT_TRUE(m.Triangles(0).empty());
    EXPECT_TRUE(m.Triangles(1).empty());
    EXPECT_EQ(m.Triangles(2), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(m.Triangles(3).empty());
    EXPECT_TRUE(m.Triangles(-1).empty());
    // A negative sub-mesh number is ignored on writing: the count stays at 3.
    m.SetTriangles({1, 2, 3}, -1);
    EXPECT_EQ(m.SubMeshCount(), 3);
}

TEST(Mesh, ChangesBumpVersions) {
    Mesh m;
    m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_NE(m.Version(), 0u);  // a renderer starting from 0 always uploads

    uint32_t v = m.Version(), iv = m.IndexVersion();
    m.SetTriangles({0, 1, 2});
    EXPECT_NE(m.IndexVersion(), iv);
    EXPECT_NE(m.Version(), v);

    v = m.Version();
    iv = m.IndexVersion();
    m.vertices[0].y = 1;
    // Vertices are written directly, so the mesh cannot notice the edit; whoever writes them has
    // to call this. The index version stays as it was.
    m.MarkChanged();
    EXPECT_NE(m.Version(), v);
    EXPECT_EQ(m.IndexVersion(), iv);

    v = m.Version();
    m.MarkIndicesChanged();
    EXPECT_NE(m.Version(), v);
    EXPECT_NE(m.IndexVersion(), iv);

    v = m.Version();
    m.RecalculateNormals();
    EXPECT_NE(m.Version(), v);
    v = m.Version();
    m.RecalculateTangents();
    EXPECT_NE(m.Version(), v);

    // A copy is deep and has versions of its own, so a renderer switched to it uploads again.
    std::shared_ptr<Mesh> copy = m.Copy();
    EXPECT_NE(copy->Version(), m.Version());
    EXPECT_NE(copy->IndexVersion(), m.IndexVersion());
    EXPECT_EQ(copy->vertices, m.vertices);
    EXPECT_EQ(copy->Triangles(), m.Triangles());
    copy->vertices[1].x = 9;
    copy->SetTriangles({2, 1, 0});
    EXPECT_EQ(m.vertices[1].x, 0.0f);
    EXPECT_EQ(m.Triangles(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(Mesh, ValidateNamesWhatIsWrong) {
    // Returns a fresh valid triangle by value, so one case's damage cannot reach the next. The
    // name is set because each message has to quote it.
    auto good = [] {
        Mesh m;
        m.name = "tri";
        m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
        m.SetTriangles({0, 1, 2});
        return m;
    };
    std::string why;
    EXPECT_TRUE(good().Validate(&why)) << why;

    // The reason is a part of the expected message. The first case adds a sub-mesh 1 whose
    // position 2 holds index 3, one past the last of three vertices.
    struct Case {
        const char* label;
        std::function<void(Mesh&)> spoil;
        const char* reason;
    } const cases[] = {
        {"index out of range", [](Mesh& m) { m.SetTriangles({0, 1, 3}, 1); }, "sub-mesh 1 index 2 is 3"},
        {"partial triangle", [](Mesh& m) { m.SetTriangles({0, 1}); }, "not whole triangles"},
        {"short normals", [](Mesh& m) { m.normals.resize(2); }, "2 normals for 3 vertices"},
        {"long uv", [](Mesh& m) { m.uv.resize(4); }, "4 uv for 3 vertices"},
        {"short tangents", [](Mesh& m) { m.tangents.resize(1); }, "1 tangents"},
        {"short colours", [](Mesh& m) { m.colors.resize(1); }, "1 colours"},
        {"short bone weights", [](Mesh& m) { m.boneWeights.resize(2); }, "2 bone weights"},
        {"weight on a bone without bind pose",
         [](Mesh& m) {
             // Two bind poses allow bones 0 and 1, so bone 2 is the first out of range. One entry
             // per vertex gets the array past the length check.
             m.bindPoses.resize(2);
             m.boneWeights.resize(3);
             m.boneWeights[1].index[1] = 2;
             m.boneWeights[1].weight[1] = 0.5f;
         },
         "vertex 1 is weighted to bone 2 of 2"},
        {"bad weight",
         [](Mesh& m) {
             m.bindPoses.resize(1);
             m.boneWeights.resize(3);
             // NaN compares false with every number, so a plain test for a negative weight would
             // let it through.
             m.boneWeights[2].weight[0] = std::nanf("");
         },
         "vertex 2 has a bad bone weight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Mesh m = good();
        c.spoil(m);
        why.clear();
        EXPECT_FALSE(m.Validate(&why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_NE(why.find("\"tri\""), std::string::npos) << why;
        EXPECT_FALSE(m.Validate(nullptr));
    }
    // The recalculations skip a triangle that Validate rejects instead of reading past the end.
    Mesh bad = good();
    // Index 7 is beyond the three vertices. Vertex 0 belongs to both triangles, so its normal
    // shows that the first one still counts.
    bad.SetTriangles({0, 1, 2, 0, 1, 7});
    bad.uv = {{0, 0}, {0, 1}, {1, 0}};
    bad.RecalculateNormals();
    bad.RecalculateTangents();
    EXPECT_EQ(bad.normals[0], Vec3::Up());
}

TEST(Mesh, BoneWeightsAreSortedHeaviestFirstAndSumToOne) {
    Mesh m;
    BoneWeight a;
    // The weights 1, 2, 1 sum to 4 and become 0.5, 0.25, 0.25, with bone 1 moved to the front.
    a.index[0] = 3, a.index[1] = 1, a.index[2] = 2;
    a.weight[0] = 1, a.weight[1] = 2, a.weight[2] = 1, a.weight[3] = 0;
    BoneWeight none;
    none.index[0] = 5;
    none.weight[0] = 0;
    // The negative weight counts as 0, so bone 4 gets 2 / 2 = 1. Summing it in would give 2 / 1 =
    // 2.
    BoneWeight negative;
    negative.index[0] = 1, negative.index[1] = 4;
    negative.weight[0] = -1, negative.weight[1] = 2;
    m.boneWeights = {a, none, negative};
    m.NormalizeBoneWeights();
    EXPECT_EQ(m.boneWeights[0].index[0], 1);
    EXPECT_FLOAT_EQ(m.boneWeights[0].weight[0], 0.5f);
    EXPECT_FLOAT_EQ(m.boneWeights[0].weight[1] + m.boneWeights[0].weight[2], 0.5f);
    EXPECT_EQ(m.boneWeights[1].index[0], 0) << "no weight at all: bone 0";
    EXPECT_FLOAT_EQ(m.boneWeights[1].weight[0], 1);
    EXPECT_EQ(m.boneWeights[2].index[0], 4);
    EXPECT_FLOAT_EQ(m.boneWeights[2].weight[0], 1);
    EXPECT_FLOAT_EQ(m.boneWeights[2].weight[1], 0);
}

TEST(MeshGen, FromSpecBuildsNamedMeshes) {
    // Counts left out of the text take defaults, which the expected numbers show. A subbox gets 8
    // divisions, hence 6 * 81 vertices, and a cylinder 24 segments, 4 * 25 = 100. A sphere gets
    // half as many rings as segments: 16 gives 8, so 17 * 9. A plane gets 1 division along z: 11 *
    // 2 = 22.
    struct Case {
        const char* text;
        const char* name;
        int vertices, triangles;
        Vec3 extents;
    } const cases[] = {
        {"box 2 1 4", "box 2 1 4", 24, 12, {1, 0.5f, 2}},
        {"  box\t2  1 4 ", "box 2 1 4", 24, 12, {1, 0.5f, 2}},
        {"box 2e0 0.5 4", "box 2e0 0.5 4", 24, 12, {1, 0.25f, 2}},
        {"subbox 2 1 4 3", "subbox 2 1 4 3", 96, 108, {1, 0.5f, 2}},
        {"subbox 2 1 4", "subbox 2 1 4", 6 * 81, 12 * 64, {1, 0.5f, 2}},
        {"cylinder 0.5 2 8", "cylinder 0.5 2 8", 36, 32, {0.5f, 1, 0.5f}},
        {"cylinder 0.5 2", "cylinder 0.5 2", 100, 96, {0.5f, 1, 0.5f}},
        {"sphere 0.5 8 6", "sphere 0.5 8 6", 63, 80, {0.5f, 0.5f, 0.5f}},
        {"sphere 0.5 16", "sphere 0.5 16", 17 * 9, 2 * 16 * 7, {0.5f, 0.5f, 0.5f}},
        {"sphere 0.5", "sphere 0.5", 25 * 13, 2 * 24 * 11, {0.5f, 0.5f, 0.5f}},
        {"capsule 0.5 3 16", "capsule 0.5 3 16", 170, 256, {0.5f, 1.5f, 0.5f}},
        {"capsule 0.5 3", "capsule 0.5 3", 170, 256, {0.5f, 1.5f, 0.5f}},
        {"plane 100 50 10 5", "plane 100 50 10 5", 66, 100, {50, 0, 25}},
        {"plane 100 50 10", "plane 100 50 10", 22, 20, {50, 0, 25}},
        {"plane 100 50", "plane 100 50", 4, 2, {50, 0, 25}},
        {"quad 1 2", "quad 1 2", 4, 2, {0.5f, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error = "untouched";
        std::shared_ptr<Mesh> m = MeshGen::FromSpec(c.text, &error);
        ASSERT_TRUE(m) << error;
        // The name is the spec with its blanks reduced to single spaces, while numbers keep their
        // spelling: 2e0 is not rewritten as 2.
        EXPECT_EQ(m->name, c.name);
        EXPECT_EQ(m->VertexCount(), c.vertices);
        EXPECT_EQ(m->Triangles().size(), static_cast<size_t>(c.triangles) * 3);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(m->bounds.extents[a], c.extents[a], 1e-5f) << "axis " << a;
        EXPECT_TRUE(m->Validate());
    }
}

TEST(MeshGen, FromSpecRejectsBadSpecsClearly) {
    // FromSpec refuses values that the generators themselves repair: a sphere called directly with
    // 1 ring gets 2, but here it is an error. C number parsing reads nan and inf, so they need a
    // check of their own, and 1e40 exceeds the float maximum of about 3.4e38.
    struct Case {
        const char* text;
        const char* reason;
    } const cases[] = {
        {"", "no mesh kind"},
        {"   ", "no mesh kind"},
        {"torus 1 2", "unknown mesh kind \"torus\""},
        {"box 2 1", "box needs 3 sizes"},
        {"sphere", "sphere needs 1 size"},
        {"box 2 x 4", "size y \"x\" is not a positive number"},
        {"box 2 -1 4", "size y \"-1\" is not a positive number"},
        {"box 0 1 4", "size x \"0\" is not a positive number"},
        {"quad 1 nan", "height \"nan\" is not a positive number"},
        {"quad 1 inf", "height \"inf\" is not a positive number"},
        {"quad 1 1e40", "height \"1e40\" is not a positive number"},
        {"box 2 1 4 8", "too many numbers for box (at most 3)"},
        {"plane 1 1 2 2 2", "too many numbers for plane (at most 4)"},
        {"subbox 1 1 1 0", "division count \"0\" is not a whole number from 1 to 1024"},
        {"subbox 1 1 1 2.5", "division count \"2.5\" is not a whole number"},
        {"sphere 1 2", "segment count \"2\" is not a whole number from 3"},
        {"sphere 1 8 1", "ring count \"1\" is not a whole number from 2"},
        {"plane 1 1 4 99999", "z division count \"99999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(MeshGen::FromSpec(c.text, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("mesh \"") + c.text + "\""), std::string::npos) << error;
        EXPECT_EQ(MeshGen::FromSpec(c.text), nullptr);  // no error pointer: just fails
    }
}

}  // namespace
}  // namespace eng
