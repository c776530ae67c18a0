// The UI passes of the render facility: where each kind of canvas is drawn in the frame (null
// renderer records), what the pictures show (GL), and that the UI keeps nothing in the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/App.h"
#include "platform/mesh/MeshGen.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Render.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/Texture.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiMaterials.h"
#include "platform/ui/UiModule.h"
#include "support/TestWorld.h"

using namespace eng;
using namespace eng::ui;

namespace {

// A render world with the UI module beside the renderer.
struct UiWorld {
    explicit UiWorld(RenderBackend backend, int w = 200, int h = 100) : rw(backend, w, h) {
        ui = std::make_unique<UiModule>(EngineConfig{});
        Engine::Current()->AddModule(ui.get());
    }
    ~UiWorld() {
        Engine::Current()->RemoveModule(ui.get());
        ui.reset();
    }
    // A root canvas of a kind with one white image filling it.
    Canvas* AddCanvas(const char* name, RenderMode mode, Camera* cam = nullptr, int order = 0) {
        SceneObject* o = rw.world().CreateObject(name);
        Canvas* c = o->AddComponent<Canvas>();
        c->renderMode = mode;
        c->worldCamera = cam;
        c->sortingOrder = order;
        AddImage(o, Color::White(), {0, 0}, {1, 1}, {0, 0});
        return c;
    }
    ui::Image* AddImage(SceneObject* canvas, Color color, Vec2 anchorMin, Vec2 anchorMax, Vec2 size,
                    Vec2 pos = {0, 0}) {
        SceneObject* o = rw.world().CreateObject("Image", canvas->transform());
        RectTransform* r = RectTransform::Of(o);
        r->SetAnchors(anchorMin, anchorMax);
        r->SetAnchoredPosition(pos);
        r->SetSizeDelta(size);
        ui::Image* img = o->AddComponent<ui::Image>();
        img->color = color;
        return img;
    }

    test::RenderWorld rw;
    std::unique_ptr<UiModule> ui;
};

// Index of the first (or last) record matching, -1 when none.
int FirstRecord(const std::function<bool(const DrawRecord&)>& want) {
    const auto& r = Render::Records();
    for (size_t i = 0; i < r.size(); ++i)
        if (want(r[i])) return int(i);
    return -1;
}
int LastRecord(const std::function<bool(const DrawRecord&)>& want) {
    const auto& r = Render::Records();
    for (size_t i = r.size(); i-- > 0;)
        if (want(r[i])) return int(i);
    return -1;
}
auto OfCamera(const char* cam) {
    return [cam](const DrawRecord& d) { return d.camera == cam && d.pass != "Overlay"; };
}
auto OverlayOf(const char* canvas) {
    return [canvas](const DrawRecord& d) { return d.pass == "Overlay" && d.object == canvas; };
}

TEST(UiPass, EachKindOfCanvasDrawsInItsPlaceFromTheFirstFrame) {
    UiWorld uw(RenderBackend::Null);
    test::RenderWorld& rw = uw.rw;
    auto mirrorTex = std::make_shared<RenderTexture>(64, 64, 24);
    Camera* mirror = rw.AddCamera("Mirror", {0, 0, -10}, {0, 0, 0});
    mirror->targetTexture = mirrorTex;
    mirror->depth = -1;
    Camera* left = rw.AddCamera("Left", {0, 0, -10}, {0, 0, 0});
    left->rect = {0, 0, 0.5f, 1};
    Camera* right = rw.AddCamera("Right", {0, 0, -10}, {0, 0, 0});
    right->rect = {0.5f, 0, 0.5f, 1};
    right->depth = 1;
    right->cullingMask = ~(1 << 9);
    rw.AddMesh("Box", MeshGen::Box({1, 1, 1}), nullptr);

    uw.AddCanvas("Hud", RenderMode::ScreenSpaceOverlay, nullptr, 1);
    uw.AddCanvas("Menu", RenderMode::ScreenSpaceOverlay, nullptr, 0);
    uw.AddCanvas("PaneHud", RenderMode::ScreenSpaceCamera, left);
    uw.AddCanvas("MirrorHud", RenderMode::ScreenSpaceCamera, mirror);
    Canvas* sign = uw.AddCanvas("Sign", RenderMode::WorldSpace);
    sign->object()->SetLayer(9);
    RectTransform::Of(sign->object())->SetSizeDelta({2, 1});
    const size_t objects = rw.world().ObjectCount();

    rw.Step(1);
    // A camera canvas right after its own camera, before the next one draws; into its target.
    int pane = FirstRecord(OverlayOf("PaneHud"));
    ASSERT_GE(pane, 0);
    EXPECT_GT(pane, LastRecord(OfCamera("Left")));
    EXPECT_LT(pane, FirstRecord(OfCamera("Right")));
    EXPECT_EQ(Render::Records()[size_t(pane)].camera, "Left");
    EXPECT_EQ(Render::Records()[size_t(pane)].target, "Screen");
    int mirrorHud = FirstRecord(OverlayOf("MirrorHud"));
    ASSERT_GE(mirrorHud, 0);
    EXPECT_EQ(Render::Records()[size_t(mirrorHud)].target, "Texture");
    EXPECT_LT(mirrorHud, FirstRecord(OfCamera("Left")));
    // The world canvas among the scene of every camera that sees its layer.
    auto signIn = [](const char* cam) {
        return FirstRecord([cam](const DrawRecord& d) { return d.pass == "UI" && d.object == "Sign" && d.camera == cam; });
    };
    EXPECT_GE(signIn("Left"), 0);
    EXPECT_GE(signIn("Mirror"), 0);
    EXPECT_EQ(signIn("Right"), -1);
    // Screen canvases after every camera, in sorting order.
    int menu = FirstRecord(OverlayOf("Menu")), hud = FirstRecord(OverlayOf("Hud"));
    ASSERT_GE(menu, 0);
    EXPECT_GT(menu, LastRecord(OfCamera("Right")));
    EXPECT_GT(menu, pane);
    EXPECT_GT(hud, menu);
    EXPECT_EQ(Render::Records()[size_t(hud)].target, "Screen");

    // Nothing of the UI's own in the world: no object, no camera, no renderer.
    rw.Step(2);
    EXPECT_EQ(rw.world().ObjectCount(), objects);
    EXPECT_EQ(rw.world().FindObjectsOfType<Camera>().size(), 3u);
    EXPECT_EQ(rw.world().FindObjectsOfType<MeshRenderer>().size(), 1u);
    for (const DrawRecord& d : Render::Records()) EXPECT_TRUE(d.camera != "UI Camera" && d.object.rfind("UI ", 0) != 0);
}

TEST(UiPass, ACanvasStopsDrawingWhenItGoesAndItsCameraGoes) {
    UiWorld uw(RenderBackend::Null);
    Camera* cam = uw.rw.AddCamera("Cam", {0, 0, -10}, {0, 0, 0});
    Canvas* hud = uw.AddCanvas("Hud", RenderMode::ScreenSpaceOverlay);
    uw.AddCanvas("PaneHud", RenderMode::ScreenSpaceCamera, cam);
    uw.rw.Step(1);
    EXPECT_GE(FirstRecord(OverlayOf("Hud")), 0);
    EXPECT_GE(FirstRecord(OverlayOf("PaneHud")), 0);
    hud->SetEnabled(false);
    uw.rw.Step(1);
    EXPECT_EQ(FirstRecord(OverlayOf("Hud")), -1);
    // Without its camera a camera canvas covers the screen like an overlay.
    uw.rw.world().DestroyImmediate(cam->object());
    uw.rw.Step(1);
    int p = FirstRecord(OverlayOf("PaneHud"));
    ASSERT_GE(p, 0);
    EXPECT_EQ(Render::Records()[size_t(p)].camera, "Screen");
}

// A canvas hands on the same list (kept by the backend) while nothing in it changes; whatever
// changes what it shows makes a new list, of that canvas alone.
TEST(UiPass, ACanvasKeepsItsListUntilWhatItShowsChanges) {
    UiWorld uw(RenderBackend::Null);
    Canvas* hud = uw.AddCanvas("Hud", RenderMode::ScreenSpaceOverlay);
    uw.AddCanvas("Menu", RenderMode::ScreenSpaceOverlay, nullptr, 1);
    ui::Image* icon = uw.AddImage(hud->object(), Color(1, 0, 0, 1), {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20});
    SceneObject* label = uw.rw.world().CreateObject("Label", hud->transform());
    RectTransform::Of(label)->SetSizeDelta({150, 30});
    Text* text = label->AddComponent<Text>();
    text->text = "Lap 1";
    auto sprite = Sprite::Create(std::make_shared<Texture2D>(8, 8));
    ui::Image* added = nullptr;
    uw.rw.Step(2);
    const UiStats& stats = uw.ui->stats();
    EXPECT_EQ(stats.canvases, 2);
    EXPECT_EQ(stats.changedLists, 0);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"colour", [&] { icon->color = Color(0, 1, 0, 1); }},
        {"moved", [&] { RectTransform::Of(icon->object())->SetAnchoredPosition({5, 0}); }},
        {"resized", [&] { RectTransform::Of(icon->object())->SetSizeDelta({30, 20}); }},
        {"turned", [&] { icon->transform()->SetLocalEulerAngles({0, 0, 10}); }},
        {"sprite", [&] { icon->sprite = sprite; }},
        {"sprite's texture swapped in place", [&] { sprite->texture = std::make_shared<Texture2D>(8, 8); }},
        {"sprite's rectangle changed in place", [&] { sprite->rect = {0, 0, 4, 8}; }},
        {"material", [&] { icon->material = UiMaterials::NoDepthTest(); }},
        {"text", [&] { text->text = "Lap 2"; }},
        {"text colour", [&] { text->color = Color(1, 1, 0, 1); }},
        {"font size", [&] { text->fontSize = 20; }},
        // Resized while aligned to its upper left corner (centred in a box resized about its
        // centre, a text does not move).
        {"text box resized", [&] { RectTransform::Of(label)->SetSizeDelta({160, 40}); }},
        {"text aligned", [&] { text->alignment = TextAnchor::MiddleCenter; }},
        {"text box moved through its transform", [&] { label->transform()->SetLocalPosition(label->transform()->localPosition() + Vec3(0, 4, 0)); }},
        {"hidden", [&] { icon->object()->SetActive(false); }},
        {"shown again", [&] { icon->object()->SetActive(true); }},
        {"graphic off", [&] { text->SetEnabled(false); }},
        {"graphic added", [&] { added = label->AddComponent<ui::Image>(); }},
        {"graphic removed", [&] { uw.rw.world().Destroy(added); }},
        {"re-parented", [&] { icon->transform()->SetParent(label->transform(), false); }},
        {"its parent made inactive", [&] { label->SetActive(false); }},
        {"its parent made active", [&] { label->SetActive(true); }},
        {"moved through its transform", [&] { icon->transform()->SetLocalPosition(icon->transform()->localPosition() + Vec3(3, 0, 0)); }},
        {"destroyed", [&] { uw.rw.world().Destroy(icon->object()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        uw.rw.Step(1);
        EXPECT_EQ(stats.changedLists, 1);
        EXPECT_EQ(stats.canvases, 2);
        uw.rw.Step(1);
        EXPECT_EQ(stats.changedLists, 0);
    }
}

class UiPassGl : public ::testing::Test {
protected:
    void SetUp() override {
        uw = std::make_unique<UiWorld>(RenderBackend::Gl);
        if (uw->rw.module().IsNull()) GTEST_SKIP() << "no GL context here";
    }
    std::unique_ptr<UiWorld> uw;
};

TEST_F(UiPassGl, CameraCanvasesLieUnderLaterCamerasScreenCanvasesOverAll) {
    test::RenderWorld& rw = uw->rw;
    Camera* a = rw.AddClearCamera("A", {0, 0, -10}, {0, 0, 0}, Color(1, 0, 0, 1));
    Camera* b = rw.AddClearCamera("B", {0, 0, -10}, {0, 0, 0}, Color(0, 1, 0, 1));
    b->rect = {0.5f, 0, 0.5f, 1};
    b->depth = 1;
    uw->AddCanvas("PaneHud", RenderMode::ScreenSpaceCamera, a);
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    uw->AddImage(hud, Color(0, 0, 1, 1), {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20});
    rw.Step(1);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 50), Color32{255, 255, 255, 255}));  // A's canvas
    EXPECT_TRUE(test::Near(rw.ScreenPixel(160, 50), Color32{0, 255, 0, 255}));     // B over it
    EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 50), Color32{0, 0, 255, 255}));     // the HUD over both
    EXPECT_TRUE(test::Near(rw.ScreenPixel(85, 50), Color32{255, 255, 255, 255}));  // and only its rect
}

// Drawn again from what the backend kept while nothing changed, and anew once something did.
TEST_F(UiPassGl, ACanvasShowsEachChangeAndStaysAsItWasBetween) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0}, Color(0, 1, 0, 1));
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    ui::Image* a = uw->AddImage(hud, Color(0, 0, 1, 1), {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20});
    SceneObject* menu = rw.world().CreateObject("Menu");
    menu->AddComponent<Canvas>()->sortingOrder = 1;
    uw->AddImage(menu, Color(1, 1, 1, 1), {0, 0}, {0, 0}, {20, 20}, {20, 20});
    const Color32 green{0, 255, 0, 255}, blue{0, 0, 255, 255}, red{255, 0, 0, 255}, white{255, 255, 255, 255};
    for (int frame = 0; frame < 3; ++frame) {
        rw.Step(1);
        EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 50), blue)) << frame;
        EXPECT_TRUE(test::Near(rw.ScreenPixel(20, 20), white)) << frame;
    }
    EXPECT_EQ(uw->ui->stats().changedLists, 0);
    a->color = Color(1, 0, 0, 1);
    rw.Step(1);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 50), red));
    RectTransform::Of(a->object())->SetAnchoredPosition({50, 0});
    rw.Step(1);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 50), green));
    EXPECT_TRUE(test::Near(rw.ScreenPixel(150, 50), red));
    EXPECT_TRUE(test::Near(rw.ScreenPixel(20, 20), white));  // the other canvas as it was
    // Gone for longer than the backend keeps a list, then back.
    hud->SetActive(false);
    rw.Step(6);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(150, 50), green));
    hud->SetActive(true);
    rw.Step(1);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(150, 50), red));
}

TEST_F(UiPassGl, WorldCanvasesMeetTheSceneDepthUnlessTheirMaterialSaysNot) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0});
    // A red box in front of the middle of a white sign 20 m x 8 m.
    rw.AddMesh("Box", MeshGen::Box({1, 1, 1}), test::RenderWorld::Flat("Unlit", Color(1, 0, 0, 1)), {0, 0, -2});
    Canvas* sign = uw->AddCanvas("Sign", RenderMode::WorldSpace);
    RectTransform::Of(sign->object())->SetSizeDelta({20, 8});
    struct Case {
        bool depthTest;
        Color32 atCentre;
    };
    for (const Case& c : {Case{true, {255, 0, 0, 255}}, Case{false, {255, 255, 255, 255}}}) {
        SCOPED_TRACE(c.depthTest ? "depth-tested" : "no depth test");
        for (Graphic* g : sign->object()->GetComponentsInChildren<Graphic>())
            g->material = c.depthTest ? UiMaterials::Default() : UiMaterials::NoDepthTest();
        rw.Step(1);
        EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 50), c.atCentre));
        EXPECT_TRUE(test::Near(rw.ScreenPixel(30, 50), Color32{255, 255, 255, 255}));  // the sign beside the box
        EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 95), Color32{0, 0, 0, 255}));      // nothing above it
    }
}

// A texture of one colour.
std::shared_ptr<Texture2D> Solid(Color32 c) {
    auto t = std::make_shared<Texture2D>(2, 2);
    t->SetPixels32(std::vector<Color32>(4, c));
    t->Apply();
    return t;
}

// Two quads, then a run that draws the first quad's corners again with a third texture: the
// list's runs share vertices.
struct SharedCorners : Graphic {
    std::shared_ptr<Texture> first, second, third;
    void Populate(UiDrawList& list) const override {
        const Vec3 a[4] = {{20, 20, 0}, {20, 40, 0}, {40, 40, 0}, {40, 20, 0}};
        const Vec3 b[4] = {{60, 20, 0}, {60, 40, 0}, {80, 40, 0}, {80, 20, 0}};
        const std::shared_ptr<Material> m = materialForRendering();
        list.AddQuad(a, {0, 0, 1, 1}, Color32{255, 255, 255, 255}, first, m);
        list.AddQuad(b, {0, 0, 1, 1}, Color32{255, 255, 255, 255}, second, m);
        UiDrawCmd again;
        again.texture = third;
        again.material = m;
        again.firstIndex = uint32_t(list.indices.size());
        again.indexCount = 6;
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(i);
        list.cmds.push_back(again);
    }
};

// Destroys an object in the update phase of the frame it is asked to.
struct DestroyInUpdate : Component {
    SceneObject* victim = nullptr;
    void OnUpdate() override {
        if (victim) object()->world()->Destroy(victim);
        victim = nullptr;
    }
};

// After quiet frames (the canvas's list kept as it was) each change of what an element shows is
// on the screen in the frame it is made, and stays there in the next.
TEST_F(UiPassGl, EachChangeAfterQuietFramesShowsAtOnce) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0}, Color(0, 1, 0, 1));
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    // A panel without a graphic of its own at (20, 20) holds the image at (30, 30)-(50, 50).
    SceneObject* panel = rw.world().CreateObject("Panel", hud->transform());
    RectTransform* pr = RectTransform::Of(panel);
    pr->SetAnchors({0, 0}, {0, 0});
    pr->SetPivot({0, 0});
    pr->SetAnchoredPosition({20, 20});
    pr->SetSizeDelta({60, 60});
    ui::Image* img = uw->AddImage(panel, Color::White(), {0, 0}, {0, 0}, {20, 20}, {20, 20});
    SceneObject* label = rw.world().CreateObject("Label", hud->transform());
    RectTransform* lr = RectTransform::Of(label);
    lr->SetAnchors({0, 0}, {0, 0});
    lr->SetPivot({0, 0});
    lr->SetAnchoredPosition({120, 50});
    lr->SetSizeDelta({70, 30});
    Text* text = label->AddComponent<Text>();
    text->fontSize = 20;
    // Another canvas, drawn after the first: (150, 10)-(170, 30).
    SceneObject* menu = rw.world().CreateObject("Menu");
    menu->AddComponent<Canvas>()->sortingOrder = 1;
    uw->AddImage(menu, Color::White(), {0, 0}, {0, 0}, {20, 20}, {160, 20});
    DestroyInUpdate* destroyer = rw.world().CreateObject("Destroyer")->AddComponent<DestroyInUpdate>();
    ui::Image* added = nullptr;

    auto blue = Sprite::Create(Solid(Color32{0, 0, 255, 255}));
    // Left half red, right half yellow.
    auto halves = std::make_shared<Texture2D>(8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) halves->SetPixel(x, y, x < 4 ? Color(1, 0, 0, 1) : Color(1, 1, 0, 1));
    halves->Apply();
    const Color32 green{0, 255, 0, 255}, white{255, 255, 255, 255}, red{255, 0, 0, 255}, yellow{255, 255, 0, 255},
        blueish{0, 0, 255, 255};
    // Pixels of the label's box near a colour.
    auto inLabel = [&](Color32 want) {
        int n = 0;
        for (int y = 50; y < 80; ++y)
            for (int x = 120; x < 190; ++x) n += test::Near(rw.ScreenPixel(x, y), want, 60) ? 1 : 0;
        return n;
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> shows;
    };
    const Case cases[] = {
        {"sprite", [&] { img->sprite = blue; }, [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 40), blueish)); }},
        // The sprite's rectangle (the whole blue texture, 2 x 2) is the red corner of the new one.
        {"sprite's texture swapped in place", [&] { blue->texture = halves; },
         [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 40), red)); }},
        {"sprite's rectangle changed in place", [&] { blue->rect = {4, 0, 4, 2}; },
         [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 40), yellow)); }},
        {"colour", [&] { img->color = Color(1, 0, 1, 1); }, [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 40), red)); }},
        {"parent moved", [&] { pr->SetAnchoredPosition({80, 20}); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 40), green));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), red));
         }},
        {"graphic off", [&] { img->SetEnabled(false); }, [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), green)); }},
        {"graphic on", [&] { img->SetEnabled(true); }, [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), red)); }},
        // 30 x 20 about its centre at (100, 40).
        {"resized", [&] { RectTransform::Of(img->object())->SetSizeDelta({30, 20}); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(112, 40), red));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(80, 40), green));
         }},
        {"its parent made inactive", [&] { panel->SetActive(false); },
         [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), green)); }},
        {"its parent made active", [&] { panel->SetActive(true); },
         [&] { EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), red)); }},
        // Laid out in the canvas's rectangle: (20, 20) from its bottom-left corner.
        {"re-parented", [&] { img->transform()->SetParent(hud->transform(), false); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), green));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(20, 20), red));
         }},
        {"re-parented back", [&] { img->transform()->SetParent(panel->transform(), false); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), red));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(20, 20), green));
         }},
        // The screen canvas's layout puts it back where the screen has it.
        {"the canvas's own transform moved", [&] { hud->transform()->SetPosition(hud->transform()->position() + Vec3(30, 0, 0)); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(90, 40), red));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(130, 40), green));
         }},
        {"text", [&] { text->text = "MMMM"; }, [&] { EXPECT_GT(inLabel(white), 40); }},
        {"text colour", [&] { text->color = Color(1, 0, 0, 1); },
         [&] {
             EXPECT_EQ(inLabel(white), 0);
             EXPECT_GT(inLabel(red), 40);
         }},
        {"text emptied", [&] { text->text = ""; }, [&] { EXPECT_EQ(inLabel(red), 0); }},
        // A plain white image filling the label's box beside its text.
        {"graphic added", [&] { added = label->AddComponent<ui::Image>(); }, [&] { EXPECT_GT(inLabel(white), 1500); }},
        {"graphic removed", [&] { rw.world().Destroy(added); }, [&] { EXPECT_EQ(inLabel(white), 0); }},
        // The other canvas's list takes the hidden one's place in the frame, then gives it back.
        {"canvas hidden", [&] { hud->SetActive(false); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), green));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(160, 20), white));
         }},
        {"canvas shown", [&] { hud->SetActive(true); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), red));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(160, 20), white));
         }},
        {"destroyed in the frame's update", [&] { destroyer->victim = img->object(); },
         [&] {
             EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 40), green));
             EXPECT_TRUE(test::Near(rw.ScreenPixel(160, 20), white));
         }},
    };
    rw.Step(3);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(40, 40), white));
    EXPECT_EQ(inLabel(white), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rw.Step(1);
        EXPECT_EQ(uw->ui->stats().changedLists, 0);  // quiet before the change
        c.change();
        rw.Step(1);
        c.shows();
        rw.Step(1);
        c.shows();
    }
}

// Many quads: all but the last are one pixel in the bottom-left corner, the last one a 20 x 20
// square around (100, 50).
struct ManyQuads : Graphic {
    size_t quads = 0;
    void Populate(UiDrawList& list) const override {
        const std::shared_ptr<Material> m = materialForRendering();
        const Vec3 dot[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        for (size_t i = 0; i + 1 < quads; ++i) list.AddQuad(dot, {0, 0, 1, 1}, Color32{0, 0, 255, 255}, nullptr, m);
        const Vec3 square[4] = {{90, 40, 0}, {90, 60, 0}, {110, 60, 0}, {110, 40, 0}};
        list.AddQuad(square, {0, 0, 1, 1}, Color32{255, 0, 0, 255}, nullptr, m);
    }
};

// Lists of up to 65,536 corners and longer ones: the last quad's corners are where it was put.
TEST_F(UiPassGl, TheLastOfManyQuadsDrawsWhereItWasPut) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0}, Color(0, 1, 0, 1));
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    ManyQuads* g = rw.world().CreateObject("Quads", hud->transform())->AddComponent<ManyQuads>();
    for (size_t quads : {size_t(16384), size_t(16385), size_t(20000)}) {
        SCOPED_TRACE(quads);
        g->quads = quads;
        rw.Step(1);
        EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 50), Color32{255, 0, 0, 255}));
        EXPECT_TRUE(test::Near(rw.ScreenPixel(100, 70), Color32{0, 255, 0, 255}));
        EXPECT_TRUE(test::Near(rw.ScreenPixel(0, 0), Color32{0, 0, 255, 255}));
    }
}

// More textures than one draw samples, a texture coming back after another drew over it, a
// material's own texture, a material of another shader: each image shows its own picture, later
// ones over earlier ones.
TEST_F(UiPassGl, ImagesOfManyTexturesEachShowTheirOwnInDrawingOrder) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0});
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    std::vector<Color32> colours;
    for (int i = 0; i < 11; ++i) {
        Color32 c{uint8_t(30 + i * 20), uint8_t(220 - i * 15), uint8_t((i % 3) * 100 + 20), 255};
        colours.push_back(c);
        uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {14, 14}, {float(10 + i * 18), 10})->sprite = Sprite::Create(Solid(c));
    }
    // Overlapping: the first texture, the second over it, the first again over that.
    auto under = Sprite::Create(Solid(colours[0])), between = Sprite::Create(Solid(colours[1]));
    uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {40, 30}, {40, 45})->sprite = under;
    uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {40, 30}, {60, 55})->sprite = between;
    uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {40, 30}, {80, 65})->sprite = under;
    // No sprite: the material's own texture; then a material of the unlit shader.
    auto own = std::make_shared<Material>(Shader::Find("UI"));
    own->SetMainTexture(Solid(Color32{255, 255, 0, 255}));
    uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {20, 20}, {130, 70})->material = own;
    ui::Image* unlit = uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {20, 20}, {160, 70});
    unlit->material = test::RenderWorld::Flat("Unlit", Color(1, 0, 1, 1));
    unlit->sprite = Sprite::Create(Solid(Color32{255, 255, 255, 255}));
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame ? "kept list" : "first frame");
        rw.Step(1);
        for (int i = 0; i < 11; ++i) EXPECT_TRUE(test::Near(rw.ScreenPixel(10 + i * 18, 10), colours[size_t(i)])) << i;
        EXPECT_TRUE(test::Near(rw.ScreenPixel(25, 35), colours[0]));  // only the first
        EXPECT_TRUE(test::Near(rw.ScreenPixel(50, 50), colours[1]));  // the second over it
        EXPECT_TRUE(test::Near(rw.ScreenPixel(70, 60), colours[0]));  // the first again over that
        EXPECT_TRUE(test::Near(rw.ScreenPixel(130, 70), Color32{255, 255, 0, 255}));
        EXPECT_TRUE(test::Near(rw.ScreenPixel(160, 70), Color32{255, 0, 255, 255}));
    }
}

// What a kept list shows follows its textures: pixels written and applied, a render texture a
// camera draws into anew each frame.
TEST_F(UiPassGl, ATextureRedrawnUnderAKeptListShowsItsNewPicture) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0});
    Camera* feed = rw.AddClearCamera("Feed", {0, 0, -10}, {0, 0, 0}, Color(1, 0, 0, 1));
    feed->targetTexture = std::make_shared<RenderTexture>(16, 16);
    feed->depth = -1;
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    auto icon = Solid(Color32{0, 0, 255, 255});
    uw->AddImage(hud, Color::White(), {0, 0}, {0, 0}, {20, 20}, {20, 20})->sprite = Sprite::Create(icon);
    SceneObject* screen = rw.world().CreateObject("Monitor", hud->transform());
    RectTransform* r = RectTransform::Of(screen);
    r->SetAnchors({0, 0}, {0, 0});
    r->SetAnchoredPosition({60, 20});
    r->SetSizeDelta({20, 20});
    screen->AddComponent<RawImage>()->texture = feed->targetTexture;
    rw.Step(2);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(20, 20), Color32{0, 0, 255, 255}));
    EXPECT_TRUE(test::Near(rw.ScreenPixel(60, 20), Color32{255, 0, 0, 255}));
    icon->SetPixels32(std::vector<Color32>(4, Color32{0, 255, 0, 255}));
    icon->Apply();
    feed->backgroundColor = Color(1, 1, 1, 1);
    rw.Step(1);
    EXPECT_EQ(uw->ui->stats().changedLists, 0);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(20, 20), Color32{0, 255, 0, 255}));
    EXPECT_TRUE(test::Near(rw.ScreenPixel(60, 20), Color32{255, 255, 255, 255}));
    feed->backgroundColor = Color(0, 1, 1, 1);
    rw.Step(1);
    EXPECT_TRUE(test::Near(rw.ScreenPixel(60, 20), Color32{0, 255, 255, 255}));
}

// Runs that draw the same corners with different textures each show their own texture.
TEST_F(UiPassGl, RunsSharingCornersShowTheirOwnTextures) {
    test::RenderWorld& rw = uw->rw;
    rw.AddClearCamera("Cam", {0, 0, -10}, {0, 0, 0});
    SceneObject* hud = rw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>();
    SceneObject* o = rw.world().CreateObject("Shared", hud->transform());
    auto* g = o->AddComponent<SharedCorners>();
    g->first = Solid(Color32{255, 0, 0, 255});
    g->second = Solid(Color32{0, 0, 255, 255});
    g->third = Solid(Color32{0, 255, 0, 255});
    for (int frame = 0; frame < 2; ++frame) {
        rw.Step(1);
        EXPECT_TRUE(test::Near(rw.ScreenPixel(30, 30), Color32{0, 255, 0, 255})) << frame;
        EXPECT_TRUE(test::Near(rw.ScreenPixel(70, 30), Color32{0, 0, 255, 255})) << frame;
    }
}

}  // namespace
