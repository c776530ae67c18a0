// The GL backend draws renderers that share mesh and material as one batch: each must still land
// with its own transform, material and shadow settings.
#include <gtest/gtest.h>

#include "platform/render/RenderTestSupport.h"

using namespace eng;
using test::Luma;
using test::Near;
using test::RenderWorld;

namespace {


class RenderGlBatch : public ::testing::TestWithParam<RenderingPath> {};

// Five boxes of one mesh and one material: each where its own transform puts it, the one with an
// instance material in that material's colour, and the one with a hook that moves it drawn moved.
struct MoveOnRender : Component {
    void OnWillRenderObject() override { transform()->SetPosition({0, -1.5f, 0}); }
};

TEST_P(RenderGlBatch, SharedMeshAndMaterialKeepEachRenderersTransformAndOwnMaterial) {
    RenderWorld rw(RenderBackend::Gl, 200, 120);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0});
    cam->renderingPath = GetParam();
    auto mesh = MeshGen::Box({1, 1, 1});
    auto red = RenderWorld::Flat("Standard", Color::Red());
    red->SetColor("_Emission", Color::Red());  // bright whatever the lighting
    RenderSettings::ambientLight = Color::Black();
    std::vector<MeshRenderer*> rs;
    for (int i = 0; i < 4; ++i) rs.push_back(rw.AddMesh("Box", mesh, red, {float(i) * 2 - 3, 1.5f, 0}));
    rs[1]->transform()->SetLocalScale({0.3f, 0.3f, 0.3f});
    auto own = rs[2]->material();
    own->SetColor("_Main", Color::Blue());
    own->SetColor("_Emission", Color::Blue());
    MeshRenderer* hooked = rw.AddMesh("Hooked", mesh, red, {3, 1.5f, 0});
    hooked->object()->AddComponent<MoveOnRender>();
    rw.Step();
    auto at = [&](Vec3 p) {
        Vec3 s = cam->WorldToScreenPoint(p);
        return rw.ScreenPixel(int(s.x), int(s.y));
    };
    EXPECT_GT(at({-3, 1.5f, 0}).r, 200);
    EXPECT_GT(at({-1, 1.5f, 0}).r, 200);                                // the small one's centre
    EXPECT_TRUE(Near(at({-1.4f, 1.9f, 0}), Color32{0, 0, 0, 255}));     // beyond its small size
    EXPECT_GT(at({1, 1.5f, 0}).b, 200) << "the instance material's colour";
    EXPECT_LT(at({1, 1.5f, 0}).r, 60);
    EXPECT_GT(at({3, 1.5f, 0}).r, 200) << "the shared material is left as it was";
    EXPECT_GT(at({0, -1.5f, 0}).r, 200) << "moved by its render hook";
}

// Two grounds of one mesh and material under two boxes in straight-down sunlight: the ground
// that receives shadows is dark under its box, the other is not.
TEST_P(RenderGlBatch, ReceiveShadowsStaysPerRendererWithinABatch) {
    RenderWorld rw(RenderBackend::Gl, 200, 120);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 10, -10}, {0, 0, 0});
    cam->renderingPath = GetParam();
    Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Hard;
    sun->transform()->SetEulerAngles({90, 0, 0});
    RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
    auto white = RenderWorld::Flat("Standard", Color::White());
    auto ground = MeshGen::Box({4, 0.1f, 4}), box = MeshGen::Box({1, 1, 1});
    MeshRenderer* receiving = rw.AddMesh("Receiving", ground, white, {-3, 0, 0});
    MeshRenderer* notReceiving = rw.AddMesh("NotReceiving", ground, white, {3, 0, 0});
    notReceiving->receiveShadows = false;
    rw.AddMesh("CasterL", box, white, {-3, 1.2f, 0});
    rw.AddMesh("CasterR", box, white, {3, 1.2f, 0});
    rw.Step();
    auto luma = [&](Vec3 p) {
        Vec3 s = cam->WorldToScreenPoint(p);
        return Luma(rw.ScreenPixel(int(s.x), int(s.y)));
    };
    ASSERT_TRUE(receiving->receiveShadows);
    // Under the boxes (seen past their near sides), and nearer the camera, out of their shadow.
    float shadowed = luma({-3, 0.05f, -0.2f}), litL = luma({-3, 0.05f, -1.5f});
    float unshadowed = luma({3, 0.05f, -0.2f}), litR = luma({3, 0.05f, -1.5f});
    EXPECT_GT(litL, 150);
    EXPECT_LT(shadowed, litL * 0.5f) << "the receiving ground is dark under its box";
    EXPECT_GT(unshadowed, litR * 0.9f) << "the other ground ignores the shadow";
}

// Dense meshes far away are drawn with their coarse versions: two far spheres of one mesh (one
// batch), a far divided box of its own (a single draw) and a near sphere of the first mesh that
// keeps its full detail. Each covers about as many pixels as with full detail everywhere, in the
// same place; the far ones' shading moves a little (they do use the coarse version), the near one's not.
TEST_P(RenderGlBatch, DenseMeshesFarAwayKeepTheirShapeAndPlace) {
    RenderWorld rw(RenderBackend::Gl, 200, 120);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 0, 0}, {0, 0, 1});
    cam->renderingPath = GetParam();
    Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->transform()->SetEulerAngles({30, 40, 0});
    RenderSettings::ambientLight = Color(0.05f, 0.05f, 0.05f, 1);
    auto white = RenderWorld::Flat("Standard", Color::White());
    auto sphere = MeshGen::Sphere(1, 128, 96), box = MeshGen::SubdividedBox({2, 2, 2}, 48);
    struct Shown {
        const char* name;
        Vec3 at;
        float scale;
        bool far, isBox;
    };
    const Shown shown[] = {{"near sphere", {-1.2f, -0.9f, 3.2f}, 1, false, false},
                           {"far sphere left", {-8, 12, 40}, 4, true, false},
                           {"far sphere right", {8, 12, 40}, 4, true, false},
                           {"far box", {10, -14, 40}, 4, true, true}};
    for (const Shown& s : shown) {
        MeshRenderer* r = rw.AddMesh(s.name, s.isBox ? box : sphere, white, s.at);
        r->transform()->SetLocalScale({s.scale, s.scale, s.scale});
        r->receiveShadows = false;
    }
    auto picture = [&](float bias) {
        QualitySettings::SetLodBias(bias);
        rw.Step();
        std::vector<Color32> px;
        int w = 0, h = 0;
        EXPECT_TRUE(Render::ReadScreen(px, w, h));
        EXPECT_EQ(w * h, 200 * 120);
        return px;
    };
    const std::vector<Color32> full = picture(1e6f), coarse = picture(1);
    ASSERT_EQ(full.size(), coarse.size());
    for (const Shown& s : shown) {
        // The pixels within the object's screen circle (and a margin) that show it.
        const Vec3 c = cam->WorldToScreenPoint(s.at);
        const float r = s.scale * (s.isBox ? 1.74f : 1.0f) * 1.75f * 60 / s.at.z * 1.2f;
        int fullCount = 0, coarseCount = 0, moved = 0;
        for (int y = std::max(0, int(c.y - r)); y <= std::min(119, int(c.y + r)); ++y)
            for (int x = std::max(0, int(c.x - r)); x <= std::min(199, int(c.x + r)); ++x) {
                const Color32 a = full[size_t(y) * 200 + x], b = coarse[size_t(y) * 200 + x];
                fullCount += Luma(a) > 8;
                coarseCount += Luma(b) > 8;
                moved += !Near(a, b, 0);
            }
        EXPECT_GT(fullCount, 150) << s.name;
        EXPECT_NEAR(coarseCount, fullCount, fullCount / 10) << s.name;
        if (s.far) EXPECT_GT(moved, 0) << s.name << " drawn with its coarse version";
        else EXPECT_EQ(moved, 0) << s.name << " keeps its full detail";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderGlBatch, ::testing::Values(RenderingPath::Forward, RenderingPath::Deferred),
                         [](const auto& i) { return i.param == RenderingPath::Forward ? "Forward" : "Deferred"; });

}  // namespace
