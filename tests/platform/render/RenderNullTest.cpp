// The front end over the null backend: culling, masks, hooks and what is handed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/render/Debug.h"
#include "platform/render/Particles.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderTestSupport.h"

using namespace eng;
using test::RenderWorld;

namespace {

// Counts the last frame's records for an object in whatever pass, so a shadow record would count
// too; the tests that use it have no lights. An empty camera name matches every camera, and an
// object seen by two cameras then counts once for each.
int CountFor(const std::string& object, const std::string& camera = {}) {
    const auto& r = Render::Records();
    return int(std::count_if(r.begin(), r.end(), [&](const DrawRecord& d) {
        return d.object == object && (camera.empty() || d.camera == camera);
    }));
}

// The camera stands at z -10 and looks towards +z, so the box at z -20 is behind it and is the one
// culled.
TEST(RenderNull, CullingMaskAndFrustumDecideWhatIsDrawn) {
    RenderWorld rw(RenderBackend::Null);
    Camera* cam = rw.AddCamera("Cam", {0, 0, -10}, {0, 0, 0});
    MeshRenderer* a = rw.AddMesh("OnDefault", MeshGen::Box({1, 1, 1}), nullptr);
    MeshRenderer* b = rw.AddMesh("OnLayer9", MeshGen::Box({1, 1, 1}), nullptr, {2, 0, 0});
    b->object()->SetLayer(9);
    rw.AddMesh("Behind", MeshGen::Box({1, 1, 1}), nullptr, {0, 0, -20});
    rw.Step();
    EXPECT_EQ(CountFor("OnDefault"), 1);
    EXPECT_EQ(CountFor("OnLayer9"), 1);
    EXPECT_EQ(CountFor("Behind"), 0);
    EXPECT_EQ(Render::Stats().culled, 1);
    EXPECT_TRUE(a->isVisible());

    // Clears bit 9 alone: the box on layer 9 drops out while the one on the default layer is still
    // drawn.
    cam->cullingMask = ~(1 << 9);
    rw.Step();
    EXPECT_EQ(CountFor("OnDefault"), 1);
    EXPECT_EQ(CountFor("OnLayer9"), 0);
    // Disabled renderers and inactive objects are not drawn either.
    a->SetEnabled(false);
    // Back on a layer the mask lets through, so that only being inactive can keep this box from
    // being drawn.
    b->object()->SetLayer(0);
    b->object()->SetActive(false);
    rw.Step();
    EXPECT_EQ(CountFor("OnDefault"), 0);
    EXPECT_EQ(CountFor("OnLayer9"), 0);
}

TEST(RenderNull, LayerCullDistancesFollowTheLevelOfDetailBias) {
    RenderWorld rw(RenderBackend::Null);
    Camera* cam = rw.AddCamera("Cam", {0, 0, 0}, {0, 0, 10});
    cam->farClipPlane = 1000;
    // The list is indexed by layer, so it needs ten entries to reach layer 9. An entry of 0 sets
    // no distance for its layer.
    cam->layerCullDistances.assign(10, 0);
    cam->layerCullDistances[9] = 50;
    // Boxes of 10 m ahead on layer 9: their near faces 45, 95 and 195 m away; one far box on 0.
    for (float z : {50.f, 100.f, 200.f}) {
        MeshRenderer* r = rw.AddMesh(("At" + std::to_string(int(z))).c_str(), MeshGen::Box({10, 10, 10}), nullptr, {0, 0, z});
        r->object()->SetLayer(9);
    }
    rw.AddMesh("Default", MeshGen::Box({1, 1, 1}), nullptr, {0, 0, 500});
    struct Case {
        float bias;
        bool at50, at100, at200;
    };
    // The bias multiplies the layer's 50 m. At 1 the limit is 50, which takes in the near face at
    // 45 but not the one at 95; at 2 it is 100 and takes in 95; at 4 it is 200 and takes in 195;
    // at 0.5 it is 25 and even the nearest box goes.
    for (Case c : {Case{1, true, false, false}, Case{2, true, true, false}, Case{4, true, true, true}, Case{0.5f, false, false, false}}) {
        QualitySettings::SetLodBias(c.bias);
        rw.Step();
        EXPECT_EQ(CountFor("At50"), c.at50 ? 1 : 0) << c.bias;
        EXPECT_EQ(CountFor("At100"), c.at100 ? 1 : 0) << c.bias;
        EXPECT_EQ(CountFor("At200"), c.at200 ? 1 : 0) << c.bias;
        EXPECT_EQ(CountFor("Default"), 1) << c.bias;  // no distance for its layer: the far plane
    }
    // The bias is global and would carry over into later tests. The checks above are EXPECTs,
    // which don't return on failure, so this line is reached even when one fails.
    QualitySettings::Reset();
}

TEST(RenderNull, CamerasRenderInDepthOrderAndSeeTheirHooks) {
    RenderWorld rw(RenderBackend::Null);
    // Made first but given the greater depth, so that rendering in order of creation would fail
    // the test.
    Camera* second = rw.AddCamera("Second", {0, 0, -10}, {0, 0, 0});
    second->depth = 5;
    Camera* first = rw.AddCamera("First", {0, 0, -10}, {0, 0, 0});
    first->depth = -1;
    rw.AddMesh("Box", MeshGen::Box({1, 1, 1}), nullptr);

    // Runs once for each camera that draws the box, and Camera::current() tells which one is
    // rendering at that moment.
    struct Watch : Component {
        std::vector<std::string>* seen = nullptr;
        void OnWillRenderObject() override { seen->push_back("will:" + Camera::current()->object()->name); }
    };
    struct After : Component {
        std::vector<std::string>* seen = nullptr;
        // Called on the camera's own object once that camera has rendered. The line drawn here
        // must reach the records as a single ScreenLines draw.
        void OnPostRender() override {
            seen->push_back("post:" + object()->name);
            ScreenLines::Line({0, 0}, {10, 10}, Color::Red());
        }
    };
    std::vector<std::string> seen;
    rw.world().Find("Box")->AddComponent<Watch>()->seen = &seen;
    first->object()->AddComponent<After>()->seen = &seen;
    rw.Step();
    // The first camera finishes, its post hook included, before the second one starts. There is no
    // "post:Second" because only the first camera's object carries an After.
    std::vector<std::string> want{"will:First", "post:First", "will:Second"};
    EXPECT_EQ(seen, want);
    const auto& r = Render::Records();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front().camera, "First");
    EXPECT_EQ(r.back().camera, "Second");
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const DrawRecord& d) { return d.pass == "ScreenLines"; }), 1);
}

// A render hook that changes the render hooks of drawn objects: the changes take effect as in a
// walk over every component of every drawn object. A hook added to or enabled on an object drawn
// later runs in the same pass; one disabled or destroyed there, or on an object made inactive,
// does not; one added to the object whose hooks are running waits for the next camera; a hook
// destroyed beside another leaves the other running once the first is freed.
struct HookMark : Component {
    // One list shared by all marks, whichever object they sit on, so that it also shows the order
    // they ran in. It outlives each test world and has to be cleared between frames.
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> s;
        return s;
    }
    std::string tag;
    void OnWillRenderObject() override { Seen().push_back(tag + "@" + Camera::current()->object()->name); }
};
struct HookDriver : Component {
    // The action to run at the next render hook, and at that one only. It is moved into a local
    // and the member set to null before the call, so the second camera's pass over the same object
    // finds nothing to do. The explicit null is needed because a moved-from std::function may
    // still hold something.
    std::function<void()> once;
    void OnWillRenderObject() override {
        if (auto f = std::move(once)) {
            once = nullptr;
            f();
        }
    }
};

// Object a carries the driver and b is drawn after it. Each case changes hooks from inside a's
// hook during the first camera's pass, then compares the marks of that frame (frame1) and of the
// following one (frame2) with what is expected.
TEST(RenderNull, RenderHooksChangedByARenderHookRunWhenTheyShould) {
    struct Case {
        const char* what;
        std::function<void(SceneObject* a, SceneObject* b, HookMark* bMark, HookMark* bOther)> act;
        bool bMarked;  // b starts with a hook (and a second one, "other")
        std::vector<std::string> frame1, frame2;
    };
    auto add = [](SceneObject* o, const char* tag) { o->AddComponent<HookMark>()->tag = tag; };
    // In the first case b comes after a in the pass under way, so its new mark already runs for
    // "First". In the second the mark joins a, whose hooks are running at that moment: it misses
    // "First", runs for "Second", and from the next frame on runs for both.
    const std::vector<Case> cases{
        {"added to a later object", [&](SceneObject*, SceneObject* b, HookMark*, HookMark*) { add(b, "new"); }, false,
         {"new@First", "new@Second"}, {"new@First", "new@Second"}},
        {"added to its own object", [&](SceneObject* a, SceneObject*, HookMark*, HookMark*) { add(a, "new"); }, false,
         {"new@Second"}, {"new@First", "new@Second"}},
        {"disabled on a later object", [](SceneObject*, SceneObject*, HookMark* m, HookMark*) { m->SetEnabled(false); }, true,
         {"other@First", "other@Second"}, {"other@First", "other@Second"}},
        {"destroyed on a later object", [](SceneObject* a, SceneObject*, HookMark* m, HookMark*) { a->world()->Destroy(m); }, true,
         {"other@First", "other@Second"}, {"other@First", "other@Second"}},
        {"both destroyed", [](SceneObject* a, SceneObject*, HookMark* m, HookMark* o) {
             // Destroyed before b's turn, the two marks must not run in this pass either, so both
             // frames stay empty.
             a->world()->Destroy(m);
             a->world()->Destroy(o);
         }, true, {}, {}},
        {"a later object made inactive", [](SceneObject*, SceneObject* b, HookMark*, HookMark*) { b->SetActive(false); }, true,
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderWorld rw(RenderBackend::Null);
        // The depths fix the order of the cameras, and the expected lists rely on "First"
        // rendering before "Second".
        rw.AddCamera("First", {0, 0, -10}, {0, 0, 0})->depth = 1;
        rw.AddCamera("Second", {0, 0, -10}, {0, 0, 0})->depth = 2;
        SceneObject* a = rw.AddMesh("A", MeshGen::Box({1, 1, 1}), nullptr)->object();
        SceneObject* b = rw.AddMesh("B", MeshGen::Box({1, 1, 1}), nullptr, {2, 0, 0})->object();
        HookMark* bMark = nullptr;
        HookMark* bOther = nullptr;
        if (c.bMarked) {
            bMark = b->AddComponent<HookMark>();
            bMark->tag = "mark";
            bOther = b->AddComponent<HookMark>();
            bOther->tag = "other";
        }
        rw.Step();  // every object drawn once, nothing changed
        // Where b starts with marks, they have already run for both cameras in the frame above,
        // and those entries must not count.
        HookMark::Seen().clear();
        // The driver is added only after the unchanged frame, so its action falls in the first
        // pass of the next Step. The lambda holds references to locals of this loop body, which
        // live until both frames are done.
        a->AddComponent<HookDriver>()->once = [&] { c.act(a, b, bMark, bOther); };
        rw.Step();
        EXPECT_EQ(HookMark::Seen(), c.frame1);
        HookMark::Seen().clear();
        // The driver's action is spent by now, so this frame shows the lasting result of the
        // change.
        rw.Step();
        EXPECT_EQ(HookMark::Seen(), c.frame2);
        HookMark::Seen().clear();
    }
}

TEST(RenderNull, MaterialsPerSubMeshShadowModesAndPaths) {
    RenderWorld rw(RenderBackend::Null);
    Camera* cam = rw.AddCamera("Cam", {0, 5, -10}, {0, 0, 0});
    cam->renderingPath = RenderingPath::Deferred;
    auto mesh = MeshGen::Box({1, 1, 1});
    // The second sub-mesh reuses the triangles of the first. Materials pair with sub-meshes by
    // index, so the opaque one given to AddMesh takes sub-mesh 0 and the glass pushed below takes
    // sub-mesh 1.
    mesh->SetTriangles(mesh->Triangles(0), 1);  // a second sub-mesh
    auto opaque = RenderWorld::Flat("Standard", Color::White());
    auto glass = RenderWorld::Flat("Glass", Color(1, 1, 1, 0.5f));
    MeshRenderer* r = rw.AddMesh("Two", mesh, opaque);
    r->sharedMaterials.push_back(glass);
    MeshRenderer* caster = rw.AddMesh("CasterOnly", MeshGen::Box({1, 1, 1}), opaque, {2, 0, 0});
    caster->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Hard;
    sun->transform()->SetEulerAngles({50, 0, 0});
    rw.Step();
    const auto& rec = Render::Records();
    // A null material matches any. Otherwise the record must hold the very same material object,
    // not just an equal one.
    auto has = [&](const char* obj, const char* pass, const void* mat) {
        return std::any_of(rec.begin(), rec.end(), [&](const DrawRecord& d) {
            return d.object == obj && d.pass == pass && (!mat || d.material == mat);
        });
    };
    // One renderer is split over passes by material: on a deferred camera its opaque part goes to
    // the G-buffer and its glass part to the transparent pass, while the renderer also casts a
    // shadow. The ShadowsOnly box must show up in the shadow pass and stay out of the G-buffer.
    EXPECT_TRUE(has("Two", "GBuffer", opaque.get()));
    EXPECT_TRUE(has("Two", "Transparent", glass.get()));
    EXPECT_TRUE(has("Two", "Shadow", nullptr));
    EXPECT_TRUE(has("CasterOnly", "Shadow", nullptr));
    EXPECT_FALSE(has("CasterOnly", "GBuffer", nullptr));
}

// Opaque draws go by render queue, then material, then distance along the view, near first;
// distances behind the camera (a large box around it) and at zero included.
TEST(RenderNull, OpaqueDrawsGoByQueueMaterialAndDistance) {
    RenderWorld rw(RenderBackend::Null);
    rw.AddCamera("Cam", {0, 0, -10}, {0, 0, 0});
    auto late = RenderWorld::Flat("Standard", Color::White());
    late->SetRenderQueue(2450);
    auto early = RenderWorld::Flat("Standard", Color::White());
    early->SetRenderQueue(1000);
    // The first two materials are alike in all but identity, so draws that use them can only be
    // told apart by which material object they hold.
    const std::shared_ptr<Material> mats[] = {RenderWorld::Flat("Standard", Color::White()), RenderWorld::Flat("Standard", Color::White()), late,
                                              early};
    struct Item {
        const char* name;
        int mat;
        float z;  // along the view from the camera at z -10
        float size;
    };
    // The camera is at z -10, so the distance along the view is z + 10. For material 1 that gives
    // F -6, K -2, B 1 and J 27, and they must be drawn in that order; G lies at exactly 0. F, H
    // and K have their centres behind the camera but are large enough to reach in front of it.
    const Item items[] = {{"A", 0, 30, 1},   {"B", 1, -9, 1},    {"C", 0, 2, 1},    {"D", 2, 12, 1},   {"E", 3, 40, 1}, {"F", 1, -16, 40},
                          {"G", 0, -10, 30}, {"H", 3, -13, 30}, {"I", 2, 0.5f, 1}, {"J", 1, 17, 1}, {"K", 1, -12, 30}};
    for (const Item& it : items) rw.AddMesh(it.name, MeshGen::Box(Vec3::One() * it.size), mats[it.mat], {0, 0, it.z});
    rw.Step();
    std::vector<std::string> drawn;
    for (const DrawRecord& d : Render::Records())
        if (d.pass == "Forward") drawn.push_back(d.object);
    std::vector<Item> want(std::begin(items), std::end(items));
    // Works out the expected order with the same keys. Materials of equal queue go by address,
    // which can differ from run to run, so the order can't be written out as a fixed list.
    // Comparing z is enough for the distance, as the camera looks along +z and the offset of 10 is
    // the same for all.
    std::sort(want.begin(), want.end(), [&](const Item& a, const Item& b) {
        const Material* ma = mats[a.mat].get();
        const Material* mb = mats[b.mat].get();
        if (ma->renderQueue() != mb->renderQueue()) return ma->renderQueue() < mb->renderQueue();
        if (ma != mb) return ma < mb;
        return a.z < b.z;
    });
    std::vector<std::string> expected;
    for (const Item& it : want) expected.push_back(it.name);
    EXPECT_EQ(drawn, expected);
}

TEST(RenderNull, InstanceMaterialsAreCopiesSharedOnesAreNot) {
    RenderWorld rw(RenderBackend::Null);
    auto shared = RenderWorld::Flat("Standard", Color::White());
    MeshRenderer* a = rw.AddMesh("A", MeshGen::Box({1, 1, 1}), shared);
    MeshRenderer* b = rw.AddMesh("B", MeshGen::Box({1, 1, 1}), shared);
    // The first call to material() gives the renderer a copy of its own and puts it in place of
    // the shared one. That is why a's sharedMaterial() no longer equals shared below, while b
    // still holds the original.
    a->material()->SetColor("_Main", Color::Red());
    a->material()->SetFloat("_Mettalic", 0.9f);
    EXPECT_EQ(shared->GetColor("_Main"), Color::White());
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_NE(a->sharedMaterial(), shared);
    EXPECT_EQ(a->material()->GetColor("_Main"), Color::Red());
    EXPECT_EQ(a->material(), a->material());  // one copy, made once
}

// A null renderer that keeps no records builds no draw lists: what the game sees of the pass
// (what is visible, the render hooks and their order, the counts) is what a recording one gives,
// frame by frame, while a renderer moves into view, one leaves it and one is switched off.
TEST(RenderNull, KeepingNoRecordsCullsHooksAndCountsTheSame) {
    // What one frame shows from outside. The defaulted comparison takes in all the fields, so a
    // new field is compared without further work.
    struct Frame {
        std::vector<std::string> hooks;
        std::vector<bool> visible;
        int cameras, visibleCount, culled, draws;
        bool operator==(const Frame&) const = default;
    };
    struct Hook : Component {
        std::vector<std::string>* seen = nullptr;
        void OnWillRenderObject() override { seen->push_back(object()->name + "@" + Camera::current()->object()->name); }
    };
    // Plays the same four frames in a world of its own and returns copies of what was seen, so the
    // two runs can be compared after their worlds are gone.
    auto play = [](bool keepRecords) {
        RenderWorld rw(RenderBackend::Null, 160, 120, keepRecords);
        Camera* main = rw.AddCamera("Main", {0, 5, -10}, {0, 0, 0});
        // Only the main camera leaves out layer 9. The "Masked" box still counts as visible
        // because the back camera draws it.
        main->cullingMask = ~(1 << 9);
        main->layerCullDistances.assign(10, 0);
        // "Far" on layer 8 is about 70 m from this camera, well past 30, and lies behind the back
        // camera, so neither one shows it.
        main->layerCullDistances[8] = 30;
        Camera* back = rw.AddCamera("Back", {0, 5, 10}, {0, 0, 0});
        back->depth = 1;
        // One camera per path, so the counts cover forward and deferred drawing alike.
        back->renderingPath = RenderingPath::Deferred;
        auto opaque = RenderWorld::Flat("Standard", Color::White());
        auto two = MeshGen::Box({1, 1, 1});
        two->SetTriangles(two->Triangles(0), 1);  // a second sub-mesh, drawn through glass
        // The order matters: the indices below and the visible lists at the end follow it.
        std::vector<MeshRenderer*> rs{
            rw.AddMesh("Near", MeshGen::Box({1, 1, 1}), opaque),
            rw.AddMesh("Two", two, opaque, {-2, 0, 0}),
            rw.AddMesh("Masked", MeshGen::Box({1, 1, 1}), opaque, {2, 0, 0}),
            rw.AddMesh("Far", MeshGen::Box({1, 1, 1}), opaque, {0, 0, 60}),
            rw.AddMesh("CasterOnly", MeshGen::Box({1, 1, 1}), opaque, {4, 0, 0}),
            rw.AddMesh("Mover", MeshGen::Box({1, 1, 1}), opaque, {300, 0, 0}),
            rw.AddMesh("Leaver", MeshGen::Box({1, 1, 1}), opaque, {0, 0, 3}),
        };
        rs[1]->sharedMaterials.push_back(RenderWorld::Flat("Glass", Color(1, 1, 1, 0.5f)));
        rs[2]->object()->SetLayer(9);
        rs[3]->object()->SetLayer(8);
        rs[4]->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
        Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->shadows = LightShadows::Hard;
        sun->transform()->SetEulerAngles({50, 0, 0});
        std::vector<std::string> seen;
        for (MeshRenderer* r : rs) r->object()->AddComponent<Hook>()->seen = &seen;
        std::vector<Frame> frames;
        for (int i = 0; i < 4; ++i) {
            // All the hooks write to this one list, so it is emptied before each step; the frame
            // below takes a copy.
            seen.clear();
            rw.Step();
            const RenderStats st = Render::Stats();
            Frame f{seen, {}, st.cameras, st.visible, st.culled, st.draws};
            for (MeshRenderer* r : rs) f.visible.push_back(r->isVisible());
            frames.push_back(f);
            const auto& rec = Render::Records();
            if (keepRecords) {
                const auto drawn = std::count_if(rec.begin(), rec.end(), [](const DrawRecord& d) {
                    return d.pass == "Forward" || d.pass == "GBuffer" || d.pass == "Transparent";
                });
                // The draws count covers the cameras' own passes. Shadow draws are recorded but
                // not counted in it, and the next check makes sure there were some to leave out.
                EXPECT_EQ(drawn, st.draws);
                EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const DrawRecord& d) { return d.pass == "Shadow"; }));
            } else {
                EXPECT_TRUE(rec.empty());
            }
            // Moves made after a frame was noted show in the next one. The mover's x goes 300,
            // 200, 100, 0 over the four frames, so it ends in front of the cameras; the leaver
            // starts in view and is 300 m up by the last frame.
            rs[5]->transform()->Translate({-100, 0, 0}, Transform::Space::World);
            rs[6]->transform()->Translate({0, 100, 0}, Transform::Space::World);
            // Switched off after the second frame, so the near box is drawn in frames 0 and 1 and
            // missing from 2 and 3.
            if (i == 1) rs[0]->SetEnabled(false);
        }
        return frames;
    };
    const std::vector<Frame> kept = play(true);
    const std::vector<Frame> none = play(false);
    // Has to stop the test on failure, since the loop below indexes both lists with one counter.
    ASSERT_EQ(kept.size(), none.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Without draws and culled objects in each frame, two runs that did nothing would also
        // compare equal.
        EXPECT_GT(kept[i].draws, 0);
        EXPECT_GT(kept[i].culled, 0);
        EXPECT_EQ(kept[i].hooks, none[i].hooks);
        EXPECT_EQ(kept[i].visible, none[i].visible);
        // Adds the camera, visible, culled and draw counts to the comparison; the two lines before
        // it are there to name the differing list when a check fails.
        EXPECT_TRUE(kept[i] == none[i]);
    }
    // What the frames went through: the mover came into view, the leaver left it and the near
    // box went with being switched off.
    const std::vector<bool> first{true, true, true, false, true, false, true};
    // In the order of rs. "CasterOnly" counts as visible in both lists although it only casts a
    // shadow, and "Far" is in neither.
    const std::vector<bool> last{false, true, true, false, true, true, false};
    EXPECT_EQ(kept.front().visible, first);
    EXPECT_EQ(kept.back().visible, last);
}

TEST(RenderNull, ScreenshotOnTheNullRendererIsRefusedWithAWarning) {
    RenderWorld rw(RenderBackend::Null);
    // Has to be in place before the request and the step, so that a warning from either one is
    // caught.
    LogCapture log;
    Render::RequestScreenshot(::testing::TempDir() + "/never.png", 1);
    rw.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "the null renderer draws nothing"));
}

}  // namespace
