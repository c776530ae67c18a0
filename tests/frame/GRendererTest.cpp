// G-buffer overlays: kinds from shader names, the registry, and the per-camera command lists.
#include <gtest/gtest.h>

#include "frame/GRenderer.h"
#include "frame/GRendererSystem.h"
#include "platform/render/RenderTestSupport.h"

using namespace eng;
using test::RenderWorld;

namespace {

// Checks that an overlay is filed in one of three shared sets by the words in its shader name, and
// that the system turns those sets into one command list per deferred camera. Overlays holds a
// world on the Null backend: Add creates an overlay, Sets tells in how many sets it is, and Draws
// counts the recorded command list draws of a camera. Kinds and lists are worked out during a
// step, so the tests set materials and rendering paths first, step, and then look.
struct Overlays {
    RenderWorld rw{RenderBackend::Null};
    GRenderer* Add(const char* name, const char* shader) {
        SceneObject* o = rw.world().CreateObject(name);
        GRenderer* g = o->AddComponent<GRenderer>();
        g->m_Material = std::make_shared<Material>(Shader::Find(shader));
        // No MeshFilter is added here: it arrives with GRenderer, so the component must be added
        // before this line.
        o->GetComponent<MeshFilter>()->mesh = MeshGen::Plane(1, 1, 1, 1);
        return g;
    }
    static bool In(const std::unordered_set<GRenderer*>& s, GRenderer* g) { return s.count(g) == 1; }
    int Sets(GRenderer* g) {
        auto& a = GRenderer::Arr::instance();
        // A registered overlay gives 1 and a disabled one 0; a higher result means it was filed
        // twice and would be drawn twice.
        return int(In(a.m_sDiffuse, g)) + int(In(a.m_sNormals, g)) + int(In(a.m_sBoth, g));
    }
    int Draws(const char* camera) {
        int n = 0;
        // The records cover the latest frame, not the whole run: after a step with the system
        // disabled the count is back to 0.
        for (const DrawRecord& d : Render::Records())
            if (d.camera == camera && d.pass == "CommandList") ++n;
        return n;
    }
};

TEST(GRenderer, KindComesFromTheShaderName) {
    Overlays o;
    GRenderer* d = o.Add("D", "Overlay/Diff");
    GRenderer* n = o.Add("N", "Overlay/Norm");
    GRenderer* b = o.Add("B", "Overlay/DiffNorm");
    o.rw.Step();
    auto& a = GRenderer::Arr::instance();
    EXPECT_EQ(d->m_Kind, GRenderer::Kind::Diffuse);
    EXPECT_EQ(n->m_Kind, GRenderer::Kind::Normals);
    EXPECT_EQ(b->m_Kind, GRenderer::Kind::Diffuse_Normals);
    EXPECT_TRUE(Overlays::In(a.m_sBoth, b));
    EXPECT_EQ(o.Sets(b), 1);  // both words: only the "both" set
    EXPECT_TRUE(Overlays::In(a.m_sNormals, n));
    EXPECT_EQ(n->DebugKind, GRenderer::Kind::Normals);
    EXPECT_NE(n->mesh.get(), nullptr);
}

TEST(GRenderer, UnknownShaderNameLogsAndKeepsTheKind) {
    Overlays o;
    LogCapture log;
    GRenderer* g = o.Add("U", "Unlit");
    // The kind is preset so that a kept value can be told from a newly chosen one; it also decides
    // the set the overlay lands in.
    g->m_Kind = GRenderer::Kind::Normals;
    o.rw.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "DefferedRenderer fail get shader type, shader name is [ Unlit]"));
    EXPECT_EQ(g->m_Kind, GRenderer::Kind::Normals);
    EXPECT_TRUE(Overlays::In(GRenderer::Arr::instance().m_sNormals, g));
}

TEST(GRenderer, DisableRemovesFromEverySetEnableAddsBack) {
    Overlays o;
    GRenderer* g = o.Add("D", "Overlay/Diff");
    o.rw.Step();
    g->SetEnabled(false);
    // No step comes between the switch and the check: leaving and joining the sets happens at
    // once.
    EXPECT_EQ(o.Sets(g), 0);
    g->SetEnabled(true);
    EXPECT_TRUE(Overlays::In(GRenderer::Arr::instance().m_sDiffuse, g));
    o.rw.world().DestroyImmediate(g->object());
    // The overlay is gone by now; its pointer serves as a lookup key and must not be followed.
    EXPECT_EQ(GRenderer::Arr::instance().m_sDiffuse.count(g), 0u);
}

TEST(GRendererSystem, DeferredCamerasGetOneListEachForwardOnesNone) {
    Overlays o;
    o.Add("D", "Overlay/Diff");
    o.Add("B", "Overlay/DiffNorm");
    GRendererSystem* sys = o.rw.world().CreateObject("DefferedRendererSystem")->AddComponent<GRendererSystem>();
    EXPECT_EQ(GRendererSystem::cur.get(), sys);
    Camera* left = o.rw.AddCamera("Left", {0, 5, -5}, {0, 0, 0});
    Camera* right = o.rw.AddCamera("Right", {0, 5, -5}, {0, 0, 0});
    Camera* fwd = o.rw.AddCamera("Forward", {0, 5, -5}, {0, 0, 0});
    left->renderingPath = right->renderingPath = RenderingPath::Deferred;
    o.rw.Step();
    ASSERT_NE(sys->BufferFor(left), nullptr);
    ASSERT_NE(sys->BufferFor(right), nullptr);
    EXPECT_NE(sys->BufferFor(left), sys->BufferFor(right));
    EXPECT_EQ(sys->BufferFor(fwd), nullptr);
    EXPECT_EQ(sys->BufferFor(left)->name, "My! DeferredRenderer");
    // Two overlays, each drawn once for this camera.
    EXPECT_EQ(o.Draws("Left"), 2);
    EXPECT_EQ(o.Draws("Right"), 2);
    EXPECT_EQ(o.Draws("Forward"), 0);
    // The list's shape: normals copied aside, then each set into its targets.
    const auto& cmds = sys->BufferFor(left)->commands();
    // Stops the test before the first two commands are read from a list that is too short.
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].op, CommandList::Op::GetTemporaryRT);
    EXPECT_EQ(cmds[0].dst.name, "_NormalsCopy");
    EXPECT_EQ(cmds[1].op, CommandList::Op::Blit);
    EXPECT_EQ(cmds[1].src.kind, TargetKind::GBuffer2);
    EXPECT_EQ(cmds.back().op, CommandList::Op::ReleaseTemporaryRT);
    // Writing both targets in one draw is the work of the DiffNorm overlay; the Diff one has no
    // normals to write.
    bool sawMrt = false;
    for (const DrawRecord& d : Render::Records())
        if (d.camera == "Left" && d.target == "GBuffer0+GBuffer2") sawMrt = true;
    EXPECT_TRUE(sawMrt);
    // Refilled, not duplicated, each frame.
    size_t n = cmds.size();
    o.rw.Step();
    EXPECT_EQ(sys->BufferFor(left)->commands().size(), n);
    EXPECT_EQ(left->CommandLists(CameraEvent::BeforeLighting).size(), 1u);
}

TEST(GRendererSystem, ReEnablingAttachesTheKeptListsAgain) {
    Overlays o;
    o.Add("D", "Overlay/Diff");
    GRendererSystem* sys = o.rw.world().CreateObject("Sys")->AddComponent<GRendererSystem>();
    Camera* cam = o.rw.AddCamera("Cam", {0, 5, -5}, {0, 0, 0});
    cam->renderingPath = RenderingPath::Deferred;
    o.rw.Step();
    sys->SetEnabled(false);
    EXPECT_TRUE(cam->CommandLists(CameraEvent::BeforeLighting).empty());
    o.rw.Step();
    EXPECT_EQ(o.Draws("Cam"), 0);
    sys->SetEnabled(true);
    // The list is back before any further step, so it is the kept one and not one built by a new
    // frame.
    EXPECT_EQ(cam->CommandLists(CameraEvent::BeforeLighting).size(), 1u);
    o.rw.Step();
    EXPECT_EQ(o.Draws("Cam"), 1);
}

TEST(GRendererSystem, ForgetsDestroyedCameras) {
    Overlays o;
    o.Add("D", "Overlay/Diff");
    GRendererSystem* sys = o.rw.world().CreateObject("Sys")->AddComponent<GRendererSystem>();
    Camera* a = o.rw.AddCamera("A", {0, 5, -5}, {0, 0, 0});
    Camera* b = o.rw.AddCamera("B", {0, 5, -5}, {0, 0, 0});
    a->renderingPath = b->renderingPath = RenderingPath::Deferred;
    o.rw.Step();
    EXPECT_EQ(sys->m_Cameras.size(), 2u);
    o.rw.world().Destroy(a->object());
    // Destroy, unlike DestroyImmediate, does not act on the spot, so the camera count is read
    // after stepping.
    o.rw.Step(2);
    EXPECT_EQ(sys->m_Cameras.size(), 1u);
    sys->SetEnabled(false);  // detaching must not touch the freed camera
    sys->SetEnabled(true);
    EXPECT_EQ(b->CommandLists(CameraEvent::BeforeLighting).size(), 1u);
}

TEST(GRendererSystem, WithARendererItIsDrivenByTheRenderersNotice) {
    Overlays o;
    o.Add("D", "Overlay/Diff");
    SceneObject* so = o.rw.world().CreateObject("Sys");
    so->AddComponent<MeshRenderer>();
    GRendererSystem* sys = so->AddComponent<GRendererSystem>();
    sys->Init();
    // The huge bounds keep the system's renderer in view wherever a camera looks, so its notice
    // does not depend on position.
    EXPECT_GT(so->GetComponent<MeshFilter>()->mesh->bounds.extents.x, 1e6f);
    Camera* cam = o.rw.AddCamera("Cam", {0, 5, -5}, {0, 0, 0});
    cam->renderingPath = RenderingPath::Deferred;
    o.rw.Step();
    EXPECT_NE(sys->BufferFor(cam), nullptr);
    EXPECT_EQ(o.Draws("Cam"), 1);
    // A camera that does not see the system's layer never notifies it.
    so->SetLayer(9);
    Camera* blind = o.rw.AddCamera("Blind", {0, 5, -5}, {0, 0, 0});
    blind->renderingPath = RenderingPath::Deferred;
    // Clears bit 9 alone, so this camera sees every layer but the system's.
    blind->cullingMask = ~(1 << 9);
    o.rw.Step();
    EXPECT_EQ(sys->BufferFor(blind), nullptr);
}

}  // namespace
