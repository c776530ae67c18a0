// Skinned meshes: drawn as their bones pose them (null records and GL pictures), in the shadow
// pass too, culled by where the bones are, with two or four bones per vertex by quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/QualitySettings.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/SkinnedMeshRenderer.h"

using namespace eng;
using test::Luma;
using test::RenderWorld;

namespace {

// A bar 2 m tall standing on the origin: its lower half follows bone 0 (at the origin), its upper
// half bone 1 (1 m up).
std::shared_ptr<Mesh> TwoBoneBar() {
    auto m = MeshGen::SubdividedBox({0.4f, 2, 0.4f}, 4);
    m->boneWeights.resize(m->vertices.size());
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        m->vertices[i].y += 1;
        m->boneWeights[i].index[0] = m->vertices[i].y < 1 - 1e-4f ? 0 : 1;
    }
    m->bindPoses = {Mat4::Identity(), Mat4::Translate({0, -1, 0})};
    m->RecalculateBounds();
    m->MarkChanged();
    return m;
}

struct Bar {
    SkinnedMeshRenderer* renderer;
    Transform* lower;
    Transform* upper;
};

Bar AddBar(World& w, std::shared_ptr<Material> mat, Vec3 at = {}) {
    SceneObject* o = w.CreateObject("Bar");
    o->transform()->SetPosition(at);
    Transform* b0 = w.CreateObject("Lower", o->transform())->transform();
    Transform* b1 = w.CreateObject("Upper", b0)->transform();
    b1->SetLocalPosition({0, 1, 0});
    o->AddComponent<MeshFilter>()->mesh = TwoBoneBar();
    auto* r = o->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMaterial(std::move(mat));
    r->bones = {b0, b1};
    return {r, b0, b1};
}

bool BarDrawn() {
    for (const DrawRecord& r : Render::Records())
        if (r.object == "Bar") return true;
    return false;
}

struct BendInLateUpdate : Component {
    Ref<Transform> bone;
    void OnLateUpdate() override { bone->SetLocalRotation(Quat::Euler(0, 0, -90)); }
};

TEST(SkinnedRender, DrawsWithTheBoneMatricesOfTheFrameAndQuality) {
    RenderWorld rw(RenderBackend::Null);
    rw.AddCamera("Cam", {0, 1, -6}, {0, 1, 0});
    Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Hard;
    Bar bar = AddBar(rw.world(), RenderWorld::Flat("Standard", Color::White()));
    bar.renderer->object()->AddComponent<BendInLateUpdate>()->bone = bar.upper;
    QualitySettings::SetSkinWeights(1);
    rw.Step();
    int forward = 0, shadow = 0;
    for (const DrawRecord& r : Render::Records()) {
        if (r.object != "Bar") continue;
        ASSERT_TRUE(r.skin);
        ASSERT_EQ(r.skin->size(), 2u);
        EXPECT_EQ(r.skinWeights, 4);
        // The late update's bend is what is drawn: the upper bone's top (0, 2, 0) lands at (1, 1, 0).
        Vec3 top = (*r.skin)[1].MultiplyPoint3x4({0, 2, 0});
        EXPECT_NEAR(top.x, 1, 1e-4f);
        EXPECT_NEAR(top.y, 1, 1e-4f);
        forward += r.pass == "Forward";
        shadow += r.pass == "Shadow";
    }
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(shadow, 1);
    QualitySettings::SetSkinWeights(0);
    rw.Step();
    for (const DrawRecord& r : Render::Records())
        if (r.object == "Bar") {
            EXPECT_EQ(r.skinWeights, 2);
        }
    QualitySettings::Reset();
}

TEST(SkinnedRender, IsCulledWhereItsBonesAreNotWhereItsObjectIs) {
    RenderWorld rw(RenderBackend::Null);
    rw.AddCamera("Cam", {0, 1, 0}, {0, 1, 10});
    Bar bar = AddBar(rw.world(), RenderWorld::Flat("Standard", Color::White()), {0, 0, -10});  // behind the camera
    rw.Step();
    EXPECT_FALSE(BarDrawn());
    bar.lower->SetPosition({0, 0, 10});  // the bones flew ahead (a ragdoll), the object stayed
    rw.Step();
    EXPECT_TRUE(BarDrawn());
    Bounds b = bar.renderer->bounds();
    EXPECT_NEAR(b.center.z, 10, 0.5f);
    EXPECT_GT(b.Max().y, 1.9f);
}

// The renderer keeps its bones' records between frames: a bone swapped in the list, the list
// shortened, a bone destroyed (its record freed, another object made after it) all reach the
// box and the palette in the next frame.
TEST(SkinnedRender, FollowsItsBonesListAndTheirLives) {
    RenderWorld rw(RenderBackend::Null);
    World& w = rw.world();
    rw.AddCamera("Cam", {0, 1, 0}, {0, 1, 10});
    Bar bar = AddBar(w, RenderWorld::Flat("Standard", Color::White()), {0, 0, -10});  // behind the camera
    Transform* ahead = w.CreateObject("Ahead")->transform();
    ahead->SetPosition({0, 0, 10});
    rw.Step();
    EXPECT_FALSE(BarDrawn());
    bar.renderer->bones[0] = ahead;  // the lower half now leans on a transform in view
    rw.Step();
    EXPECT_TRUE(BarDrawn());
    EXPECT_NEAR(bar.renderer->BoneMatrices()[0].MultiplyPoint3x4({0, 0, 0}).z, 20, 1e-3f) << "the renderer's space is 10 m back";
    bar.renderer->bones[0] = bar.lower;
    rw.Step();
    EXPECT_FALSE(BarDrawn());
    bar.renderer->bones = {ahead};  // one bone left: the upper half stays where it was modelled
    rw.Step();
    EXPECT_TRUE(BarDrawn());
    EXPECT_LT(bar.renderer->bounds().Min().z, -9) << "the upper half's vertices reach from the object";
    bar.renderer->bones = {bar.lower, ahead};
    rw.Step();
    EXPECT_TRUE(BarDrawn());
    w.Destroy(ahead->object());
    rw.Step();  // freed at the end of this frame
    for (int i = 0; i < 4; ++i) w.CreateObject("After" + std::to_string(i))->transform()->SetPosition({0, 0, 10});
    rw.Step();
    EXPECT_FALSE(BarDrawn()) << "the destroyed bone counts as missing";
    EXPECT_LT(bar.renderer->bounds().Max().z, -8) << "nothing leans on the transforms made at 10 m";
    EXPECT_EQ(bar.renderer->BoneMatrices()[1], Mat4::Identity());
}

// Culling first tries the box around the bones' positions: it must hold the box of the palette in
// every pose it is given for, stay close around it, and not be given before the mesh was measured
// or under an uneven scale.
TEST(SkinnedRender, TheLooseBoxHoldsTheBoxOfThePalette) {
    struct Case {
        const char* name;
        Vec3 at;
        Vec3 euler;
        Vec3 scale;
        bool dropUpper;  // the upper bone not given: it stays where the mesh was modelled
        Vec3 lowerAt;    // moved there (world), with the upper one bent
        bool given;
    };
    const Case cases[] = {
        {"standing", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, {0, 0, 0}, true},
        {"far and turned", {3000, 5, -2000}, {0, 70, 0}, {1, 1, 1}, false, {3001, 6, -1999}, true},
        {"grown", {4, 0, 2}, {10, 0, 30}, {1.5f, 1.5f, 1.5f}, false, {5, 1, 2}, true},
        {"one bone missing", {-7, 0, 3}, {0, 200, 0}, {1, 1, 1}, true, {-7, 3, 3}, true},
        {"bones flown off", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, {40, -3, 25}, true},
        {"stretched", {0, 0, 0}, {0, 0, 0}, {5, 1, 1}, false, {0, 0, 0}, false},
        {"flattened", {0, 0, 0}, {0, 0, 0}, {1, 0, 1}, false, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderWorld rw(RenderBackend::Null);
        Bar bar = AddBar(rw.world(), RenderWorld::Flat("Standard", Color::White()), c.at);
        Transform* self = bar.renderer->transform();
        self->SetEulerAngles(c.euler);
        self->SetLocalScale(c.scale);
        if (c.dropUpper) bar.renderer->bones.resize(1);
        Bounds loose;
        EXPECT_FALSE(bar.renderer->LooseBounds(loose));  // not measured yet
        bar.renderer->bounds();
        bar.lower->SetPosition(c.lowerAt);
        bar.upper->SetLocalRotation(Quat::Euler(0, 0, -90));
        ASSERT_EQ(bar.renderer->LooseBounds(loose), c.given);
        if (!c.given) continue;
        const Bounds exact = bar.renderer->bounds();
        // Grown by a few centimetres, and a little more far from the origin (rounding grows there).
        const float far = std::max({std::fabs(c.at.x), std::fabs(c.at.y), std::fabs(c.at.z)});
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(loose.Min()[k], exact.Min()[k]) << "axis " << k;
            EXPECT_GE(loose.Max()[k], exact.Max()[k]) << "axis " << k;
            EXPECT_LT(loose.Size()[k], exact.Size()[k] + 0.2f + 0.0025f * far) << "axis " << k;
        }
    }
}

class SkinnedRenderGl : public ::testing::TestWithParam<RenderingPath> {};

std::shared_ptr<Material> Glowing(Color c) {
    auto m = RenderWorld::Flat("Standard", c);
    m->SetColor("_Emission", c);
    return m;
}

// The bar straight and then bent at its middle: the picture changes where the upper half moved,
// and its shadow on the ground moves with it.
TEST_P(SkinnedRenderGl, TheBentPoseIsDrawnAndCastsItsShadow) {
    RenderWorld rw(RenderBackend::Gl, 200, 160);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 1, -6}, {0, 1, 0});
    cam->renderingPath = GetParam();
    RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
    Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Hard;
    sun->transform()->SetEulerAngles({50, 0, 0});  // down and toward +z
    rw.AddMesh("Ground", MeshGen::Plane(12, 12, 1, 1), RenderWorld::Flat("Standard", Color::White()));
    Bar bar = AddBar(rw.world(), Glowing(Color::Red()));
    auto pixel = [&](Vec3 p) {
        Vec3 s = cam->WorldToScreenPoint(p);
        return rw.ScreenPixel(int(s.x), int(s.y));
    };
    struct Shot {
        Color32 top, side, lower;
        float shadowOfTop, shadowOfSide;
    };
    auto shoot = [&] {
        Shot s;
        cam->transform()->SetPosition({0, 1, -6});
        cam->transform()->LookAt(Vec3{0, 1, 0});
        rw.Step();
        s.top = pixel({0, 1.8f, -0.2f});
        s.side = pixel({0.8f, 1, -0.2f});
        s.lower = pixel({0, 0.5f, -0.2f});
        cam->transform()->SetPosition({0.4f, 8, 0.7f});
        cam->transform()->SetEulerAngles({90, 0, 0});
        rw.Step();
        s.shadowOfTop = Luma(pixel({0, 0, 1.5f}));
        s.shadowOfSide = Luma(pixel({0.7f, 0, 0.84f}));
        return s;
    };
    Shot straight = shoot();
    bar.upper->SetLocalRotation(Quat::Euler(0, 0, -90));
    Shot bent = shoot();
    EXPECT_GT(straight.top.r, 150);
    EXPECT_LT(bent.top.r, 60) << "the upper half left its place";
    EXPECT_LT(straight.side.r, 60);
    EXPECT_GT(bent.side.r, 150) << "and is drawn where it went";
    EXPECT_GT(straight.lower.r, 150);
    EXPECT_GT(bent.lower.r, 150) << "the lower half did not move";
    EXPECT_LT(straight.shadowOfTop, 0.6f * bent.shadowOfTop) << "the straight bar's shadow";
    EXPECT_LT(bent.shadowOfSide, 0.6f * straight.shadowOfSide) << "the bent bar's shadow";
}

// Every vertex of a box leans on three bones, the lightest one moved far aside: with four bones
// per vertex the box follows it part of the way, with two it does not.
TEST_P(SkinnedRenderGl, TwoBonesPerVertexAtLowQualityFourAtNormal) {
    RenderWorld rw(RenderBackend::Gl, 160, 120);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 0, -5}, {0, 0, 0});
    cam->renderingPath = GetParam();
    auto mesh = MeshGen::Box({1, 1, 1});
    BoneWeight w;
    w.index[0] = 0, w.index[1] = 1, w.index[2] = 2;
    w.weight[0] = 0.5f, w.weight[1] = 0.3f, w.weight[2] = 0.2f, w.weight[3] = 0;
    mesh->boneWeights.assign(mesh->vertices.size(), w);
    mesh->bindPoses.assign(3, Mat4::Identity());
    mesh->MarkChanged();
    SceneObject* o = rw.world().CreateObject("Box");
    std::vector<Ref<Transform>> bones;
    for (int i = 0; i < 3; ++i) bones.push_back(rw.world().CreateObject("B" + std::to_string(i), o->transform())->transform());
    bones[2]->SetLocalPosition({3, 0, 0});
    o->AddComponent<MeshFilter>()->mesh = mesh;
    auto* r = o->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMaterial(Glowing(Color::Red()));
    r->bones = bones;
    auto at = [&](Vec3 p) {
        Vec3 s = cam->WorldToScreenPoint(p);
        return rw.ScreenPixel(int(s.x), int(s.y)).r;
    };
    QualitySettings::SetSkinWeights(1);
    rw.Step();
    EXPECT_LT(at({-0.4f, 0, -0.5f}), 60) << "four bones: the box moved 0.6 m right";
    EXPECT_GT(at({1, 0, -0.5f}), 150);
    QualitySettings::SetSkinWeights(0);
    rw.Step();
    EXPECT_GT(at({-0.4f, 0, -0.5f}), 150) << "two bones: it stays";
    EXPECT_LT(at({1, 0, -0.5f}), 60);
    QualitySettings::Reset();
}

INSTANTIATE_TEST_SUITE_P(Paths, SkinnedRenderGl, ::testing::Values(RenderingPath::Forward, RenderingPath::Deferred));

}  // namespace
