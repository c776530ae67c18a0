/*
 * Keeps a pool of cameras, mesh objects and material copies, and refills them each frame from the
 * draw lists. Begin resets the usage marks, AddScreen and AddWorld claim a slot per list and fill
 * its mesh, and End switches off whatever was not claimed. Pool entries are reused in call order,
 * so a slot has no lasting tie to one canvas. The scene objects hang under a single root and are
 * rebuilt when the world changes or that root is gone.
 */
#include "platform/ui/backend/UiRenderer.h"

#include <cmath>

#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiMaterials.h"

namespace eng::ui::backend {

namespace {
// Screen-space UI lives far below the world, one stretch per target, out of every game
// camera's reach; a stretch is wider than any screen.
constexpr float kRegionY = -100000.0f;
// Targets sit side by side along x: the third one starts at 40000.
constexpr float kRegionStep = 20000.0f;
constexpr float kCamZ = -500.0f;
// The screen camera stands at z = -500 and sees 1 to 2000 units ahead, so the first canvas is 1000
// units away and the next one 999.
constexpr float kFirstCanvasZ = 500.0f;  // later canvases come nearer the camera: drawn later

int UiLayer() {
    int l = Layers::NameToLayer("UI");
    return l >= 0 ? l : 5;
}
}  // namespace

struct UiRenderer::Target {
    std::shared_ptr<RenderTexture> rt;
    Vec4 cameraRect;
    float depth = 0;
    Ref<Camera> cam;
    Vec3 offset;
    int canvases = 0;
    bool used = false;
};

struct UiRenderer::Slot {
    Ref<SceneObject> obj;
    Ref<MeshRenderer> renderer;
    std::shared_ptr<Mesh> mesh;
};

// A cached copy of a base material with one texture set. The raw pointers are only compared; the
// weak ones show whether both objects still live, so a new object at a reused address cannot match
// an old entry.
struct UiRenderer::MatEntry {
    const Material* baseKey = nullptr;
    const Texture* texKey = nullptr;
    std::weak_ptr<Material> base;
    std::weak_ptr<Texture> tex;
    uint32_t baseVersion = 0;
    std::shared_ptr<Material> mat;
};

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
    // The objects belong to the world; a world that is still there drops them.
    if (SceneObject* r = root_.get(); r && world_ == World::Current() && world_) world_->Destroy(r);
}

SceneObject* UiRenderer::root() const { return root_.get(); }

void UiRenderer::Begin(World& w) {
    // Targets and slots refer to objects in the old world, so they are dropped with it. The
    // material copies belong to no world and stay.
    if (world_ != &w || !root_.IsLive()) {
        world_ = &w;
        targets_.clear();
        slots_.clear();
        root_ = w.CreateObject("UI Renderer");
    }
    for (auto& t : targets_) {
        t->used = false;
        t->canvases = 0;
    }
    slotsUsed_ = 0;
    drawn_ = 0;
}

UiRenderer::Slot& UiRenderer::TakeSlot(int layer) {
    if (slotsUsed_ == slots_.size()) {
        auto s = std::make_unique<Slot>();
        // Being a child of the root, the object goes away when the destructor destroys the root.
        SceneObject* o = world_->CreateObject("UI Canvas Mesh", root_->transform());
        auto* mf = o->AddComponent<MeshFilter>();
        s->mesh = std::make_shared<Mesh>();
        s->mesh->name = "UI";
        mf->mesh = s->mesh;
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->shadowCastingMode = ShadowCastingMode::Off;
        mr->receiveShadows = false;
        s->obj = o;
        s->renderer = mr;
        slots_.push_back(std::move(s));
    }
    Slot& s = *slots_[slotsUsed_++];
    // The slot may have served a canvas on another layer the frame before, or been switched off by
    // End.
    if (s.obj->layer() != layer) s.obj->SetLayer(layer);
    if (!s.obj->activeSelf()) s.obj->SetActive(true);
    return s;
}

std::shared_ptr<Material> UiRenderer::MaterialFor(const std::shared_ptr<Material>& base, const std::shared_ptr<Texture>& tex) {
    std::shared_ptr<Material> b = base ? base : UiMaterials::Default();
    // Without a texture no copy is needed, and the shared base material itself is returned.
    if (!tex) return b;
    for (auto& e : mats_) {
        if (e->baseKey != b.get() || e->texKey != tex.get() || e->base.expired() || e->tex.expired()) continue;
        // The base was changed since the copy was made. The copy is overwritten in place, which
        // also wipes its texture, so the texture is set again.
        if (e->baseVersion != b->Version()) {
            *e->mat = *b;
            e->mat->SetMainTexture(tex);
            e->baseVersion = b->Version();
        }
        return e->mat;
    }
    // Forget the copies of materials or textures that are gone.
    std::erase_if(mats_, [](const std::unique_ptr<MatEntry>& e) { return e->base.expired() || e->tex.expired(); });
    auto e = std::make_unique<MatEntry>();
    e->baseKey = b.get();
    e->texKey = tex.get();
    e->base = b;
    e->tex = tex;
    e->baseVersion = b->Version();
    e->mat = std::make_shared<Material>(*b);
    e->mat->name = b->name + " + " + tex->name;
    e->mat->SetMainTexture(tex);
    mats_.push_back(std::move(e));
    return mats_.back()->mat;
}

void UiRenderer::Fill(Slot& s, const UiDrawList& list, Vec3 offset, float z) {
    Mesh& m = *s.mesh;
    size_t n = list.vertices.size();
    m.vertices.resize(n);
    m.uv.resize(n);
    m.colors.resize(n);
    // The normals point towards negative z, the side the screen cameras look from.
    m.normals.assign(n, Vec3(0, 0, -1));
    m.tangents.clear();
    for (size_t i = 0; i < n; ++i) {
        const UiVertex& v = list.vertices[i];
        m.vertices[i] = {v.pos.x + offset.x, v.pos.y + offset.y, v.pos.z + offset.z + z};
        m.uv[i] = v.uv;
        m.colors[i] = v.color;
    }
    // One sub-mesh per command, in the same order as the materials gathered below, so that each
    // run is drawn with its own material.
    m.subMeshes.resize(list.cmds.size());
    std::vector<std::shared_ptr<Material>> mats;
    mats.reserve(list.cmds.size());
    for (size_t c = 0; c < list.cmds.size(); ++c) {
        const UiDrawCmd& cmd = list.cmds[c];
        // Indices are copied unchanged because all sub-meshes share the one vertex array. A
        // command with firstIndex 6 and indexCount 12 takes entries 6 to 17.
        m.subMeshes[c].indices.assign(list.indices.begin() + cmd.firstIndex,
                                      list.indices.begin() + cmd.firstIndex + cmd.indexCount);
        mats.push_back(MaterialFor(cmd.material, cmd.texture));
    }
    m.RecalculateBounds();
    m.MarkChanged();
    m.MarkIndicesChanged();
    s.renderer->sharedMaterials = std::move(mats);
}

void UiRenderer::AddScreen(const std::shared_ptr<RenderTexture>& rt, Vec4 viewport, Vec4 cameraRect, float depth,
                           const UiDrawList& list) {
    if (list.Empty() || !world_) return;
    Target* t = nullptr;
    // A target is reused only if texture, rectangle and depth are all equal and its camera still
    // lives; otherwise a new one is made.
    for (auto& x : targets_)
        if (x->rt == rt && x->cameraRect == cameraRect && x->depth == depth && x->cam.IsLive()) t = x.get();
    if (!t) {
        auto nt = std::make_unique<Target>();
        nt->rt = rt;
        nt->cameraRect = cameraRect;
        nt->depth = depth;
        // The offset comes from the count before the new target is added. Targets are only removed
        // all together, in Begin, so no two share a stretch.
        nt->offset = {float(targets_.size()) * kRegionStep, kRegionY, 0};
        SceneObject* o = world_->CreateObject("UI Camera", root_->transform());
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = true;
        cam->clearFlags = CameraClearFlags::Nothing;
        cam->nearClipPlane = 1;
        cam->farClipPlane = 2000;
        cam->useOcclusionCulling = false;
        nt->cam = cam;
        targets_.push_back(std::move(nt));
        t = targets_.back().get();
    }
    Camera* cam = t->cam.get();
    cam->targetTexture = rt;
    cam->rect = cameraRect;
    cam->cullingMask = int(1u << UiLayer());
    // After the camera it follows (screen overlays after every camera).
    cam->depth = std::isinf(depth) ? 1e9f : depth + 0.001f;
    // Half the viewport height makes one world unit one pixel. A 1920 x 1080 viewport at the
    // origin gives size 540 and a camera centred on (960, 540) within its stretch.
    cam->orthographicSize = viewport.w * 0.5f;
    cam->transform()->SetPosition(t->offset + Vec3{viewport.x + viewport.z * 0.5f, viewport.y + viewport.w * 0.5f, kCamZ});
    cam->transform()->SetRotation(Quat::Identity());
    if (!cam->enabled()) cam->SetEnabled(true);
    t->used = true;
    Slot& s = TakeSlot(UiLayer());
    // Each further canvas of the target lies one unit nearer the camera than the one before, so
    // call order decides what ends up on top.
    Fill(s, list, t->offset, kFirstCanvasZ - float(t->canvases));
    ++t->canvases;
    ++drawn_;
}

void UiRenderer::AddWorld(int layer, const UiDrawList& list) {
    if (list.Empty() || !world_) return;
    Slot& s = TakeSlot(layer);
    // World-space vertices are used as they stand, with no stretch offset and no canvas depth
    // added.
    Fill(s, list, {0, 0, 0}, 0);
    ++drawn_;
}

void UiRenderer::End() {
    // Spare slots are switched off, not destroyed, so TakeSlot can wake them again with their mesh
    // and renderer in place.
    for (size_t i = slotsUsed_; i < slots_.size(); ++i)
        if (SceneObject* o = slots_[i]->obj.get(); o && o->activeSelf()) o->SetActive(false);
    for (auto& t : targets_)
        if (Camera* c = t->cam.get(); c && !t->used && c->enabled()) c->SetEnabled(false);
}

}  // namespace eng::ui::backend
