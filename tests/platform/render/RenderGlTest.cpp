// The GL backend, offscreen: what reaches the pixels.
#include <gtest/gtest.h>


#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/App.h"
#include "platform/render/CommandList.h"
#include "platform/render/Image.h"
#include "platform/render/Particles.h"
#include "platform/render/Texture.h"
#include "platform/render/RenderTestSupport.h"

using namespace eng;
using test::Luma;
using test::Near;
using test::RenderWorld;

namespace {


TEST(RenderGl, ClearColourWhereNothingIsDrawnAndClockwiseFacesAreFront) {
    RenderWorld rw(RenderBackend::Gl);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddCamera("Cam", {0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    // A quad facing the camera (clockwise as it sees it) and, to the right, the same quad turned
    // away: only the first is drawn.
    rw.AddMesh("Front", MeshGen::Quad(1, 1), RenderWorld::Flat("Unlit", Color::Red()), {-1, 0, 0});
    MeshRenderer* back = rw.AddMesh("Back", MeshGen::Quad(1, 1), RenderWorld::Flat("Unlit", Color::Green()), {1, 0, 0});
    back->transform()->SetEulerAngles({0, 180, 0});
    rw.Step();
    Vec3 f = cam->WorldToScreenPoint({-1, 0, 0}), b = cam->WorldToScreenPoint({1, 0, 0});
    EXPECT_TRUE(Near(rw.ScreenPixel(int(f.x), int(f.y)), Color32{255, 0, 0, 255}));
    EXPECT_TRUE(Near(rw.ScreenPixel(int(b.x), int(b.y)), Color32{51, 102, 153, 255}));
    EXPECT_TRUE(Near(rw.ScreenPixel(2, 2), Color32{51, 102, 153, 255}));
}

// Surfaces take eight lights at most: with more in view, the ones nearest to the camera shine, not
// the first ones made.
TEST(RenderGl, WithMoreLightsThanSurfacesTakeTheNearestShine) {
    RenderWorld rw(RenderBackend::Gl);
    SKIP_WITHOUT_GL(rw);
    rw.AddClearCamera("Cam", {0, 3, -6}, {0, 0, 4});
    RenderSettings::ambientLight = Color::Black();
    rw.AddMesh("Floor", MeshGen::Plane(400, 400, 1, 1), RenderWorld::Flat("Standard", Color::White()));
    auto light = [&rw](Vec3 p, Color c) {
        Light* l = rw.world().CreateObject("Lamp")->AddComponent<Light>();
        l->type = LightType::Point;
        l->range = 6;
        l->color = c;
        l->intensity = 2;
        l->transform()->SetPosition(p);
    };
    // Ten green lamps far down the floor, in view, made first; a red one right under the camera.
    for (int i = 0; i < 10; ++i) light({-45.0f + 10 * i, 2, 60}, Color::Green());
    light({0, 1.5f, 4}, Color::Red());
    rw.Step();
    const Color32 c = rw.ScreenPixel(80, 60);
    EXPECT_GT(c.r, 60) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    EXPECT_LT(c.g, c.r / 2);
}

// A deferred camera lights its surfaces with point lights as a forward one does: a lamp ahead, a
// lamp whose reach takes in the camera, and a lamp seen through fog.
TEST(RenderGl, DeferredPointLightsShineAsForwardOnes) {
    struct Case {
        const char* name;
        Vec3 lamp;
        bool fog;
    };
    // The lamp's ball seen from inside ("round the camera") and from outside: ahead, in fog, cut by
    // the screen's edge, and all but reaching the camera.
    const Case cases[] = {{"ahead", {0, 1, 4}, false},
                          {"round the camera", {0, 2.5f, -4}, false},
                          {"in fog", {1, 1, 6}, true},
                          {"at the screen's edge", {3.5f, 1, -1.35f}, false},
                          {"just clear of the camera", {0, 2.5f, 1.0f}, false}};
    const int at[][2] = {{80, 60}, {80, 20}, {40, 40}, {120, 30}, {80, 100}};
    for (const Case& c : cases) {
        Color32 px[2][5];
        for (int deferred = 0; deferred < 2; ++deferred) {
            RenderWorld rw(RenderBackend::Gl);
            SKIP_WITHOUT_GL(rw);
            Camera* cam = rw.AddClearCamera("Cam", {0, 3, -6}, {0, 0, 4});
            cam->renderingPath = deferred ? RenderingPath::Deferred : RenderingPath::Forward;
            RenderSettings::ambientLight = Color::Black();
            if (c.fog) {
                RenderSettings::fog = true;
                RenderSettings::fogMode = FogMode::Linear;
                RenderSettings::fogStartDistance = 0;
                RenderSettings::fogEndDistance = 25;
                RenderSettings::fogColor = Color::Black();
            }
            rw.AddMesh("Floor", MeshGen::Plane(400, 400, 1, 1), RenderWorld::Flat("Standard", Color::White()));
            Light* l = rw.world().CreateObject("Lamp")->AddComponent<Light>();
            l->type = LightType::Point;
            l->range = 6;
            l->intensity = 2;
            l->color = Color(1, 0.8f, 0.6f);
            l->transform()->SetPosition(c.lamp);
            rw.Step();
            for (int k = 0; k < 5; ++k) px[deferred][k] = rw.ScreenPixel(at[k][0], at[k][1]);
        }
        int lit = 0;
        for (int k = 0; k < 5; ++k) {
            const Color32 f = px[0][k], d = px[1][k];
            EXPECT_NEAR(d.r, f.r, 8) << c.name << " at " << k;
            EXPECT_NEAR(d.g, f.g, 8) << c.name << " at " << k;
            EXPECT_NEAR(d.b, f.b, 8) << c.name << " at " << k;
            if (f.r > 40) ++lit;
        }
        EXPECT_GE(lit, 1) << c.name << ": the lamp lights some of the floor";
        EXPECT_LE(lit, 4) << c.name << ": and not all of it";
    }
}

TEST(RenderGl, RenderTextureReadsBackWhatItsCameraDrew) {
    RenderWorld rw(RenderBackend::Gl);
    SKIP_WITHOUT_GL(rw);
    auto rt = std::make_shared<RenderTexture>(64, 32, 24);
    Camera* cam = rw.AddCamera("RT Cam", {0, 0, -5}, {0, 0, 0});
    cam->targetTexture = rt;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::Blue();
    cam->orthographic = true;
    cam->orthographicSize = 1;
    rw.AddMesh("Quad", MeshGen::Quad(1, 1), RenderWorld::Flat("Unlit", Color::Green()));
    std::vector<Color32> px;
    EXPECT_FALSE(rt->ReadPixels(px));  // nothing drawn yet
    rw.Step();
    ASSERT_TRUE(rt->ReadPixels(px));
    ASSERT_EQ(px.size(), 64u * 32u);
    EXPECT_TRUE(Near(px[16 * 64 + 32], Color32{0, 255, 0, 255}));  // the quad in the middle
    EXPECT_TRUE(Near(px[1 * 64 + 1], Color32{0, 0, 255, 255}));     // the clear colour at a corner
    // The screen itself saw nothing of it (no camera draws there).
    EXPECT_TRUE(Near(rw.ScreenPixel(80, 60), Color32{0, 0, 0, 255}));
}

TEST(RenderGl, DynamicMeshUpdatesReachTheScreen) {
    RenderWorld rw(RenderBackend::Gl);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 0, -3}, {0, 0, 0});
    auto mesh = MeshGen::Quad(1, 1);
    for (auto& c : mesh->colors) c = Color32{255, 0, 0, 255};
    mesh->MarkChanged();
    rw.AddMesh("Dyn", mesh, RenderWorld::Flat("UI", Color::White()));
    rw.Step();
    Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_TRUE(Near(rw.ScreenPixel(int(s.x), int(s.y)), Color32{255, 0, 0, 255}));
    // New colours, then positions moved aside: the index buffer stays as it was.
    for (auto& c : mesh->colors) c = Color32{0, 0, 255, 255};
    mesh->MarkChanged();
    rw.Step();
    EXPECT_TRUE(Near(rw.ScreenPixel(int(s.x), int(s.y)), Color32{0, 0, 255, 255}));
    for (auto& v : mesh->vertices) v.x += 0.7f;
    mesh->MarkChanged();
    rw.Step();
    EXPECT_TRUE(Near(rw.ScreenPixel(int(s.x) - 2, int(s.y)), Color32{0, 0, 0, 255}));
    Vec3 moved = cam->WorldToScreenPoint({0.7f, 0, 0});
    EXPECT_TRUE(Near(rw.ScreenPixel(int(moved.x), int(moved.y)), Color32{0, 0, 255, 255}));
}

// A top-down deferred camera over a white lit ground, with a command list that draws a quad
// into G-buffer 0 (surface colour) before lighting.
struct GBufferScene {
    RenderWorld rw{RenderBackend::Gl};
    Camera* cam = nullptr;
    std::shared_ptr<CommandList> list;
    void Build(RenderingPath path) {
        cam = rw.AddCamera("Top", {0, 10, 0}, {0, 0, 0});
        cam->transform()->SetEulerAngles({90, 0, 0});
        cam->renderingPath = path;
        cam->clearFlags = CameraClearFlags::SolidColor;
        rw.AddMesh("Ground", MeshGen::Plane(40, 40, 1, 1), RenderWorld::Flat("Standard", Color::White()));
        Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->transform()->SetEulerAngles({90, 0, 0});
        list = std::make_shared<CommandList>("overlay");
        Mat4 m = Mat4::TRS({0, 0.01f, 0}, Quat::Identity(), Vec3::One());
        list->SetRenderTarget(RenderTargetId(TargetKind::GBuffer0), RenderTargetId(TargetKind::CameraTarget));
        list->DrawMesh(MeshGen::Plane(2, 2, 1, 1), m, RenderWorld::Flat("Overlay/Diff", Color::Red()));
        cam->AddCommandList(CameraEvent::BeforeLighting, list);
    }
};

TEST(RenderGl, CommandListWritesIntoGBufferZeroBeforeLighting) {
    GBufferScene s;
    SKIP_WITHOUT_GL(s.rw);
    s.Build(RenderingPath::Deferred);
    s.rw.Step();
    Vec3 c = s.cam->WorldToScreenPoint({0, 0, 0});
    Vec3 o = s.cam->WorldToScreenPoint({4, 0, 4});
    Color32 centre = s.rw.ScreenPixel(int(c.x), int(c.y));
    Color32 outside = s.rw.ScreenPixel(int(o.x), int(o.y));
    // The overlay is lit as a red surface; the ground around it as a white one.
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);
    EXPECT_GT(outside.g, 150);
    EXPECT_NEAR(outside.r, outside.g, 8);
}

TEST(RenderGl, ForwardCameraRunsNoCommandLists) {
    GBufferScene s;
    SKIP_WITHOUT_GL(s.rw);
    s.Build(RenderingPath::Forward);
    s.rw.Step();
    Vec3 c = s.cam->WorldToScreenPoint({0, 0, 0});
    Color32 centre = s.rw.ScreenPixel(int(c.x), int(c.y));
    EXPECT_NEAR(centre.r, centre.g, 8);
}

TEST(RenderGl, DemoSceneIsLitShadowedAndClearedWhereEmpty) {
    Layers::Load(App::ContentDir() + "/layers.xml");
    RenderWorld rw(RenderBackend::Gl, 640, 360);
    SKIP_WITHOUT_GL(rw);
    LogCapture log;
    Content::LoadScene(rw.world(), "RenderDemo");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    rw.Step(10);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    SceneObject* body = rw.world().Find("Car/Body");
    ASSERT_NE(body, nullptr);
    Bounds carBox = body->GetComponent<MeshRenderer>()->bounds();
    Light* sun = rw.world().Find("Sun")->GetComponent<Light>();
    Vec3 d = sun->transform()->forward();
    // Just past the body's box along the sun's way across the ground: in the body's shadow (its
    // top, 0.9 m up, throws the shadow about a metre beyond it at this sun height).
    Vec3 h = Vec3(d.x, 0, d.z).Normalized();
    float reach = std::fabs(h.x) * carBox.extents.x + std::fabs(h.z) * carBox.extents.z;
    Vec3 shadow = Vec3(carBox.center.x, 0, carBox.center.z) + h * (reach + 0.1f);
    // A ground point well away from the car, lit.
    Vec3 lit = shadow + Vec3(0, 0, -6);
    Vec3 ss = cam->WorldToScreenPoint(shadow), ls = cam->WorldToScreenPoint(lit);
    ASSERT_FALSE(carBox.IntersectRay(cam->ScreenPointToRay(ss))) << "the shadow point is hidden by the car";
    // Averages over a few pixels: the paving's joints are darker than its stones.
    auto patch = [&](Vec3 s) {
        float sum = 0;
        for (int y = -3; y <= 3; ++y)
            for (int x = -3; x <= 3; ++x) sum += Luma(rw.ScreenPixel(int(s.x) + x, int(s.y) + y));
        return sum / 49;
    };
    float shadowL = patch(ss), litL = patch(ls);
    EXPECT_GT(litL, 90) << "the ground is lit";
    EXPECT_LT(shadowL, litL * 0.8f) << "the shadow is darker than the lit ground";
    // Above the horizon nothing is drawn: the camera's clear colour.
    EXPECT_TRUE(Near(rw.ScreenPixel(320, 350), Color32::From(cam->backgroundColor)));
    // The screenshot is a PNG of the screen.
    std::string path = ::testing::TempDir() + "/render_demo.png";
    ASSERT_TRUE(Render::SaveScreenshot(path));
    int pw = 0, ph = 0;
    std::vector<Color32> png;
    ASSERT_TRUE(Image::LoadPng(path, pw, ph, png));
    EXPECT_EQ(pw, 640);
    EXPECT_EQ(ph, 360);
    EXPECT_TRUE(Near(png[size_t(350) * pw + 320], Color32::From(cam->backgroundColor)));
}

TEST(RenderGl, ParticlesDrawAsCameraFacingQuads) {
    RenderWorld rw(RenderBackend::Gl);
    SKIP_WITHOUT_GL(rw);
    Camera* cam = rw.AddClearCamera("Cam", {0, 0, -4}, {0, 0, 0});
    ParticleSystem* ps = rw.world().CreateObject("Fx")->AddComponent<ParticleSystem>();
    ps->Stop(true);
    ps->startSpeed = 0;
    ps->startSize = 1;
    ps->fadeOut = false;
    ps->startColor = Color::Yellow();
    ps->Emit(1);
    rw.Step();
    Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    Color32 c = rw.ScreenPixel(int(s.x), int(s.y));
    EXPECT_GT(c.r, 200);
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.b, 40);
}

}  // namespace
