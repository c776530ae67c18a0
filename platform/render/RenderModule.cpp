// The render layer's front end: each frame, every camera in depth order culls the renderers,
// runs the render hooks and hands the backend one frame description, followed by the camera
// canvases over its picture; then the screen canvases over everything, and the frame is shown.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/Prefetch.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Debug.h"
#include "platform/render/Image.h"
#include "platform/render/ImageEffects.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "platform/render/Render.h"
#include "platform/render/RendererIndex.h"
#include "platform/render/Screen.h"
#include "platform/render/UiDrawList.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/backend/Device.h"

namespace eng {

namespace {

// What the index found for the camera being drawn.
std::vector<RendererIndex::Found> candidates;

// The renderers the index finds for q, in the order of the renderers' list; returns how many it
// left out for lying outside the view.
int CollectInOrder(const RendererIndex::Query& q, std::vector<RendererIndex::Found>& out) {
    out.clear();
    int left = 0;
    RendererIndex::Get().Collect(q, out, &left);
    // The list positions are unique and below the list's size: one bit per position puts them
    // in order (the words set are cleared on the way out).
    static std::vector<uint64_t> bits;
    static std::vector<RendererIndex::Found> at;
    const size_t n = MeshRenderer::Active().size();
    if (bits.size() < n / 64 + 1) bits.resize(n / 64 + 1, 0);
    if (at.size() < n) at.resize(n);
    for (const RendererIndex::Found& f : out) {
        if (size_t(f.order) >= at.size()) {
            at.resize(size_t(f.order) + 1);
            bits.resize(size_t(f.order) / 64 + 1, 0);
        }
        bits[size_t(f.order) >> 6] |= uint64_t(1) << (f.order & 63);
        at[size_t(f.order)] = f;
    }
    out.clear();
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t b = bits[w]; b; b &= b - 1) out.push_back(at[w * 64 + size_t(std::countr_zero(b))]);
    std::fill(bits.begin(), bits.end(), 0);
    return left;
}

// The opaque items by queue, material and distance. The sort runs over small keys and each item
// moves once; std::sort takes the same steps for the same answers of the comparison, so the
// order (equal keys included) is the one sorting the items themselves gives. Where queue and
// material fit one word and no distance is NaN, the keys are two integers that compare as the
// three fields do (a distance's bits made to order as the float does, -0 as 0).
void SortOpaque(std::vector<gfx::DrawItem>& items) {
    struct Key {
        int queue;
        const Material* material;
        float distance;
        uint32_t item;
    };
    struct Packed {
        uint64_t high;  // queue, material
        uint32_t low;   // distance
        uint32_t item;
    };
    static std::vector<Key> keys;
    static std::vector<Packed> packed;
    static std::vector<gfx::DrawItem> sorted;
    keys.clear();
    keys.reserve(items.size());
    bool fits = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const Key k{items[i].material->renderQueue(), items[i].material, items[i].distance, uint32_t(i)};
        fits = fits && k.queue >= 0 && k.queue < 0x10000 && (uintptr_t(k.material) >> 48) == 0 && !std::isnan(k.distance);
        keys.push_back(k);
    }
    sorted.clear();
    sorted.reserve(keys.size());
    if (fits) {
        packed.clear();
        packed.reserve(keys.size());
        for (const Key& k : keys) {
            uint32_t bits = std::bit_cast<uint32_t>(k.distance == 0 ? 0.0f : k.distance);
            bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
            packed.push_back({(uint64_t(uint32_t(k.queue)) << 48) | uint64_t(uintptr_t(k.material)), bits, k.item});
        }
        std::sort(packed.begin(), packed.end(), [](const Packed& a, const Packed& b) {
            return a.high != b.high ? a.high < b.high : a.low < b.low;
        });
        for (const Packed& k : packed) sorted.push_back(std::move(items[k.item]));
    } else {
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.material != b.material) return a.material < b.material;
            return a.distance < b.distance;
        });
        for (const Key& k : keys) sorted.push_back(std::move(items[k.item]));
    }
    items.swap(sorted);
    sorted.clear();
}

// The loops below each read a few lines of every renderer they are handed, one renderer after
// another: asking for the lines of the ones a few places ahead lets those reads overlap.
constexpr size_t kAhead = kPrefetchAhead;
// A renderer's own two lines (its component's and what culling reads).
inline void AheadRenderer(const MeshRenderer* r) { PrefetchLines(r, 2); }
// What measuring a box reads of a transform (its pose and cached matrix).
inline void AheadTransform(const Transform* t) { PrefetchLines(t, 4); }

bool HasCallback(const Component* c, uint32_t bit) { return (c->Type().callbacks & bit) != 0; }

void CallGuarded(Component* c, const char* what, void (Component::*fn)()) {
    GuardedCall(c, what, [&] { (c->*fn)(); });
}

std::shared_ptr<Material> DefaultMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto x = std::make_shared<Material>(Shader::Standard());
        x->name = "Default";
        x->SetColor("_Main", Color(0.8f, 0.8f, 0.8f, 1));
        return x;
    }();
    return m;
}
std::shared_ptr<Material> DefaultParticleMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto x = std::make_shared<Material>(Shader::Find("Particles"));
        x->name = "Default-Particle";
        return x;
    }();
    return m;
}

bool Live(const Component* c, const World* w) {
    const SceneObject* o = c->object();
    return o->world() == w && !o->IsTemplate() && o->activeInHierarchy() && c->enabled() && !c->IsDestroyed();
}
// The same for an enabled renderer or light, reading its own copy of the world.
template <class T>
bool LiveEnabled(const T* c, const World* w) {
    const SceneObject* o = c->object();
    return c->EnabledWorld() == w && !o->IsTemplate() && o->activeInHierarchy() && c->enabled() && !c->IsDestroyed();
}
bool Live(const MeshRenderer* r, const World* w) { return LiveEnabled(r, w); }
bool Live(const Light* l, const World* w) { return LiveEnabled(l, w); }

// Whether a renderer's box fails `outside` (true: cull it). A box around its box, where there is
// a cheaper one, answers first for what lies well outside.
template <class Outside>
bool CulledBy(const MeshRenderer* r, const Outside& outside) {
    Bounds loose;
    return (r->LooseBounds(loose) && outside(loose)) || outside(r->bounds());
}

}  // namespace

RenderModule::RenderModule(const EngineConfig& cfg, RenderOptions opt) : cfg_(cfg), frame_(std::make_unique<gfx::CameraFrame>()) {
    RenderBackend want = opt.backend;
    if (want == RenderBackend::Auto) {
        const char* e = std::getenv("QV_RENDER");
        want = (e && std::string(e) == "null") ? RenderBackend::Null : RenderBackend::Gl;
    }
    if (want == RenderBackend::Gl) {
        gfx::WindowConfig wc;
        wc.width = opt.width;
        wc.height = opt.height;
        wc.visible = opt.visibleWindow && !cfg.headless;
        std::string err;
        device_ = gfx::CreateGlDevice(wc, &err);
        if (!device_) Log::Warning("No GL context (" + err + "); rendering with the null renderer");
    }
    if (!device_) device_ = gfx::CreateNullDevice(opt.width, opt.height, opt.keepRecords);
    int w, h;
    device_->ScreenSize(w, h);
    App::SetScreen(w, h, device_->Dpi());
    current_ = this;
    On(FramePhase::Render, [this] { DrawCameras(); });
    On(FramePhase::Overlay, [this] {
        DrawScreenUi();
        Present();
    });
    On(FramePhase::EndOfFrame, [this] { EndFrame(); });
}

RenderModule::~RenderModule() {
    if (current_ == this) current_ = nullptr;
    Camera::SetCurrent(nullptr);
    device_.reset();
}

bool RenderModule::IsNull() const { return device_->IsNull(); }

void RenderModule::RequestScreenshot(const std::string& path, int64_t frame) { shots_.push_back({path, frame}); }

void RenderModule::SetUi(std::vector<UiSubmission> lists) { ui_ = std::move(lists); }

void RenderModule::Render() {
    DrawCameras();
    DrawScreenUi();
    Present();
}

void RenderModule::DrawCameras() {
    World* w = World::Current();
    int sw, sh;
    device_->ScreenSize(sw, sh);
    if (sw != App::ScreenWidth() || sh != App::ScreenHeight()) App::SetScreen(sw, sh, device_->Dpi());
    stats_ = {};
    device_->BeginFrame();
    frameOpen_ = true;
    MeshRenderer::lastRenderFrame_ = Time::Frame();
    RendererIndex::Get().NextFrame();
    if (w) {
        std::vector<Camera*> cams;
        for (Camera* c : Camera::allCameras())
            if (Live(c, w)) cams.push_back(c);
        std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
        std::vector<Ref<Camera>> refs(cams.begin(), cams.end());
        for (auto& r : refs)
            if (Camera* c = r.get(); c && Live(c, w)) RenderCamera(c);
    }
}

void RenderModule::DrawScreenUi() {
    if (!frameOpen_) return;
    gfx::UiOverlay o;
    o.name = "Screen";
    o.pixelRect = {0, 0, float(App::ScreenWidth()), float(App::ScreenHeight())};
    for (const UiSubmission& u : ui_) {
        if (u.place != UiPlace::Screen || !u.list || u.list->Empty()) continue;
        o.list = u.list;
        o.canvas = u.name;
        device_->DrawUi(o);
        ++stats_.uiLists;
    }
}

void RenderModule::Present() {
    if (!frameOpen_) return;
    frameOpen_ = false;
    device_->EndFrame();
    ui_.clear();
    Capture();
    // Pace to the target frame rate in windowed runs.
    int fps = Screen::targetFrameRate();
    if (!cfg_.headless && fps > 0 && Screen::vSyncCount() == 0) {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (nextFrameAt_ > now) std::this_thread::sleep_for(std::chrono::duration<double>(nextFrameAt_ - now));
        nextFrameAt_ = std::max(now, nextFrameAt_) + 1.0 / fps;
    }
}

void RenderModule::EndFrame() {
    DebugLines::EndFrame(Time::GameD());
    ScreenLines::Pending().clear();
}

void RenderModule::Capture() {
    for (size_t i = 0; i < shots_.size();) {
        if (shots_[i].frame > Time::Frame()) {
            ++i;
            continue;
        }
        if (device_->IsNull()) Log::Warning("Screenshot " + shots_[i].path + " not written: the null renderer draws nothing");
        else if (!Render::SaveScreenshot(shots_[i].path)) Log::Error("Cannot write screenshot " + shots_[i].path);
        else Log::Info("Screenshot written to " + shots_[i].path);
        shots_.erase(shots_.begin() + long(i));
    }
}

namespace {

// The lights that shine on what the camera sees, the sun first, and the sun's shadow map with the
// renderers that cast into it.
void GatherLights(gfx::CameraFrame& f, const Frustum& ft, World* w, Camera* cam, int skinWeights,
                  std::vector<RendererIndex::Found>& candidates) {
    // Lights: the brightest directional light first (it owns the shadow map).
    // (The lights that shine, gathered once: nothing runs between the two walks.)
    static std::vector<const Light*> shining;
    shining.clear();
    const Light* sun = nullptr;
    const std::vector<Light*>& lights = Light::Active();
    for (size_t i = 0; i < lights.size(); ++i) {
        if (i + 2 * kAhead < lights.size()) PrefetchLines(lights[i + 2 * kAhead], 2);
        if (i + kAhead < lights.size()) PrefetchLines(lights[i + kAhead]->object());
        Light* l = lights[i];
        if (!Live(l, w) || l->intensity <= 0) continue;
        shining.push_back(l);
        if (l->type == LightType::Directional && (!sun || l->intensity > sun->intensity)) sun = l;
    }
    auto addLight = [&](const Light* l) {
        gfx::LightItem li;
        li.type = l->type;
        li.position = l->transform()->position();
        li.direction = l->transform()->forward();
        li.color = l->color * l->intensity;
        li.range = std::max(l->range, 0.01f);
        li.cosHalfAngle = std::cos(Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
        f.lights.push_back(li);
    };
    if (sun) addLight(sun);
    for (const Light* l : shining) {
        if (l == sun) continue;
        if (l->type != LightType::Directional) {
            // Lights whose sphere is out of view light nothing we draw.
            Bounds lb(l->transform()->position(), Vec3::One() * (l->range * 2));
            if (!ft.Visible(lb)) continue;
        }
        addLight(l);
    }
    // Surfaces take a few lights only: after the sun, the other directional lights, then the
    // lights nearest to the camera (by the edge of their reach), so those are the ones kept.
    auto reach = [&f](const gfx::LightItem& l) {
        if (l.type == LightType::Directional) return -1.0f;
        return std::max((l.position - f.position).Magnitude() - l.range, 0.0f);
    };
    if (f.lights.size() > 2) {
        // Each light's reach worked out once, then the same stable sort by it.
        struct Reach {
            float reach;
            uint32_t item;
        };
        static std::vector<Reach> keys;
        static std::vector<gfx::LightItem> sorted;
        const size_t first = sun ? 1 : 0;
        keys.clear();
        for (size_t i = first; i < f.lights.size(); ++i) keys.push_back({reach(f.lights[i]), uint32_t(i)});
        std::stable_sort(keys.begin(), keys.end(), [](const Reach& a, const Reach& b) { return a.reach < b.reach; });
        sorted.assign(f.lights.begin(), f.lights.begin() + long(first));
        for (const Reach& k : keys) sorted.push_back(f.lights[k.item]);
        f.lights.swap(sorted);
    }

    // The sun's shadow map covers the first stretch of the view.
    if (sun && sun->shadows != LightShadows::None) {
        float dist = std::min(f.farZ, 80.0f);
        float radius = dist * 0.6f;
        Vec3 centre = f.position + f.forward * (dist * 0.5f);
        Quat rot = sun->transform()->rotation();
        Mat4 lightView = Mat4::TRS(Vec3(), rot, Vec3::One()).Inverse();
        // Snap the centre to shadow texels so the edges do not crawl as the camera moves.
        Vec3 lc = lightView.MultiplyPoint3x4(centre);
        float texel = 2 * radius / 2048.0f;
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        Mat4 proj = Mat4::Ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, lc.z - radius * 3, lc.z + radius);
        f.shadowViewProj = proj * lightView;
        f.shadows = true;
        f.shadowStrength = Clamp01(sun->shadowStrength);
        f.shadowBias = sun->shadowBias;
        RendererIndex::Query sq;
        sq.frustum.From(f.shadowViewProj);
        sq.layers = uint32_t(cam->cullingMask);
        const Frustum& st = sq.frustum;
        CollectInOrder(sq, candidates);
        for (const RendererIndex::Found& found : candidates) {
            MeshRenderer* r = found.r;
            if (r->shadowCastingMode == ShadowCastingMode::Off || !Live(r, w) || !cam->SeesLayer(found.layer)) continue;
            MeshFilter* mf = r->filter();
            if (!mf || !mf->mesh) continue;
            if (CulledBy(r, [&st](const Bounds& b) { return !st.Visible(b); })) continue;
            int subs = std::max(mf->mesh->SubMeshCount(), 1);
            const std::vector<Mat4>* skin = r->SkinMatrices();
            for (int s = 0; s < subs; ++s) {
                const Material* m = nullptr;
                if (!r->sharedMaterials.empty()) m = r->sharedMaterials[std::min<size_t>(size_t(s), r->sharedMaterials.size() - 1)].get();
                if (m && m->shader()->transparent) continue;
                gfx::DrawItem d;
                d.mesh = mf->mesh;
                d.subMesh = s;
                d.material = m ? m : DefaultMaterial().get();
                d.model = r->transform()->localToWorldMatrix();
                d.renderer = r;
                d.skin = skin;
                d.skinWeights = skinWeights;
                f.shadowCasters.push_back(std::move(d));
            }
        }
    }
}

// The live particle systems the camera sees, as camera-facing quads batched by material.
void BuildParticleQuads(gfx::CameraFrame& f, Camera* cam, World* w) {
    Mat4 camWorld = cam->cameraToWorldMatrix();
    Vec3 right = camWorld.MultiplyVector(Vec3::Right()), up = camWorld.MultiplyVector(Vec3::Up());
    std::vector<std::pair<const Material*, ParticleSystem*>> systems;
    for (ParticleSystem* ps : ParticleSystem::Active()) {
        if (!Live(ps, w) || ps->particleCount() == 0 || !cam->SeesLayer(ps->object()->layer())) continue;
        systems.push_back({ps->material ? ps->material.get() : DefaultParticleMaterial().get(), ps});
    }
    std::stable_sort(systems.begin(), systems.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [mat, ps] : systems) {
        if (f.particleBatches.empty() || f.particleBatches.back().material != mat)
            f.particleBatches.push_back({mat, f.particleVerts.size(), 0});
        for (const ParticleSystem::Particle& p : ps->particles()) {
            float h = p.size * 0.5f;
            Color c = p.color;
            if (ps->fadeOut) c.a *= 1.0f - Clamp01(p.age / p.lifetime);
            Color32 c32 = Color32::From(c);
            Vec3 rr = right * h, uu = up * h;
            gfx::ParticleVertex v0{p.position - rr - uu, {0, 0}, c32}, v1{p.position - rr + uu, {0, 1}, c32},
                v2{p.position + rr + uu, {1, 1}, c32}, v3{p.position + rr - uu, {1, 0}, c32};
            // Clockwise as seen by the camera.
            f.particleVerts.insert(f.particleVerts.end(), {v0, v1, v2, v0, v2, v3});
        }
        f.particleBatches.back().count = f.particleVerts.size() - f.particleBatches.back().first;
    }
}

}  // namespace

void RenderModule::RenderCamera(Camera* cam) {
    World* w = World::Current();
    gfx::CameraFrame& f = *frame_;
    f.Reset();
    Camera::SetCurrent(cam);
    ++stats_.cameras;

    f.camera = cam;
    f.name = cam->object()->name;
    f.view = cam->worldToCameraMatrix();
    f.proj = cam->projectionMatrix();
    f.viewProj = f.proj * f.view;
    f.position = cam->transform()->position();
    f.forward = cam->transform()->forward();
    f.ortho = cam->orthographic;
    f.nearZ = cam->nearClipPlane;
    f.farZ = cam->farClipPlane;
    f.pixelRect = cam->pixelRect();
    f.targetW = cam->targetWidth();
    f.targetH = cam->targetHeight();
    f.target = cam->targetTexture;
    f.clear = cam->clearFlags;
    f.background = cam->backgroundColor;
    f.deferred = cam->actualRenderingPath() == RenderingPath::Deferred;
    f.hdr = cam->allowHDR;
    f.depthTexture = cam->depthTexture;

    Frustum ft;
    ft.From(f.viewProj);
    const int skinWeights = SkinnedMeshRenderer::WeightsPerVertex();
    // Squared cull distance per layer (0: none).
    float cullSq[32];
    for (int l = 0; l < 32; ++l) {
        const float d = cam->CullDistance(l);
        cullSq[l] = d * d;
    }
    // The index hands out every renderer that may be in view; each is tested as a walk over all
    // of them would, in the order of that walk.
    RendererIndex::Query q;
    q.frustum = ft;
    q.eye = f.position;
    q.layers = uint32_t(cam->cullingMask);
    q.cullSq = cullSq;
    stats_.culled += CollectInOrder(q, candidates);
    visible_.clear();
    for (size_t i = 0; i < candidates.size(); ++i) {
        // Three steps ahead of the tests: the renderer's lines, then its object's (the renderer's
        // first line holds the object), then its transform's (the object's holds the transform).
        if (i + 3 * kAhead < candidates.size()) AheadRenderer(candidates[i + 3 * kAhead].r);
        if (i + 2 * kAhead < candidates.size()) PrefetchLines(candidates[i + 2 * kAhead].r->object());
        if (i + kAhead < candidates.size()) AheadTransform(candidates[i + kAhead].r->transform());
        const RendererIndex::Found& found = candidates[i];
        MeshRenderer* r = found.r;
        const int layer = found.layer;
        if (!Live(r, w) || !cam->SeesLayer(layer)) continue;
        if (!r->FilterMesh()) continue;
        const float layerCullSq = cullSq[layer & 31];
        auto outside = [&](const Bounds& b) {
            return !ft.Visible(b) || (layerCullSq > 0 && SqrDistanceToBox(f.position, b) > layerCullSq);
        };
        if (!found.inView && CulledBy(r, outside)) {
            ++stats_.culled;
            continue;
        }
        visible_.push_back(r);
    }
    stats_.visible += int(visible_.size());

    // Render hooks: the camera's own, then each visible renderer's object. From here on game
    // code runs: it may move what the index measured.
    RendererIndex::Get().Unsettle();
    Camera::RunPreRenderHooks(*cam);
    for (MeshRenderer* r : visible_) {
        r->visibleFrame_ = Time::Frame();
        const SceneObject* o = r->object();
        if (!(o->ComponentCallbacks() & kCbWillRender)) continue;
        // The components the object had as its turn came; a hook that adds one may move the list.
        for (size_t i = 0, n = o->components().size(); i < n && i < o->components().size(); ++i)
            if (Component* c = o->components()[i]; HasCallback(c, kCbWillRender) && c->IsActiveAndEnabled())
                CallGuarded(c, "OnWillRenderObject", &Component::OnWillRenderObject);
    }

    // Draw items (for a backend that takes none, only their count).
    const bool drawLists = device_->TakesDrawLists();
    int draws = 0;
    for (size_t i = 0; i < visible_.size(); ++i) {
        if (drawLists && i + kAhead < visible_.size()) {
            // Its filter's mesh pointer and materials (the filter is the renderer's cached one).
            const MeshRenderer* next = visible_[i + kAhead];
            if (const MeshFilter* mf = next->filter()) PrefetchLines(reinterpret_cast<const char*>(mf) + 64);
            if (!next->sharedMaterials.empty()) PrefetchLines(next->sharedMaterials.data());
        }
        MeshRenderer* r = visible_[i];
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly || !Live(r, w)) continue;
        MeshFilter* mf = r->filter();
        if (!mf || !mf->mesh) continue;
        int subs = std::max(mf->mesh->SubMeshCount(), 1);
        draws += subs;
        if (!drawLists) continue;
        const Mat4& model = r->transform()->localToWorldMatrix();
        const std::vector<Mat4>* skin = r->SkinMatrices();
        Vec3 c = r->bounds().center;
        float dist = Vec3::Dot(c - f.position, f.forward);
        for (int s = 0; s < subs; ++s) {
            const Material* m = nullptr;
            if (!r->sharedMaterials.empty()) m = r->sharedMaterials[std::min<size_t>(size_t(s), r->sharedMaterials.size() - 1)].get();
            if (!m) m = DefaultMaterial().get();
            gfx::DrawItem d;
            d.mesh = mf->mesh;
            d.subMesh = s;
            d.material = m;
            d.model = model;
            d.receiveShadows = r->receiveShadows;
            d.distance = dist;
            d.renderer = r;
            d.skin = skin;
            d.skinWeights = skinWeights;
            if (m->renderQueue() >= 2500) f.transparent.push_back(std::move(d));
            else f.opaque.push_back(std::move(d));
        }
    }
    SortOpaque(f.opaque);
    std::stable_sort(f.transparent.begin(), f.transparent.end(), [](const gfx::DrawItem& a, const gfx::DrawItem& b) {
        if (a.material->renderQueue() != b.material->renderQueue()) return a.material->renderQueue() < b.material->renderQueue();
        return a.distance > b.distance;
    });
    stats_.draws += draws;

    // Lights and shadow casters, for a backend that draws them.
    if (drawLists) GatherLights(f, ft, w, cam, skinWeights, candidates);

    if (f.deferred)
        for (auto& cl : cam->CommandLists(CameraEvent::BeforeLighting)) f.beforeLighting.push_back(cl.get());

    bool needDepth = f.depthTexture;
    for (Component* c : cam->object()->components())
        if (auto* e = dynamic_cast<ImageEffect*>(c); e && e->IsActiveAndEnabled()) {
            EffectParams p;
            if (e->Collect(p)) {
                f.effects.push_back(p);
                needDepth = needDepth || e->NeedsDepth();
            }
        }
    f.depthTexture = needDepth;

    // Particles as camera-facing quads, for a backend that draws them.
    if (drawLists) BuildParticleQuads(f, cam, w);

    const auto& lines = DebugLines::Current();
    if (!lines.empty()) f.lines = &lines;

    for (const UiSubmission& u : ui_)
        if (u.place == UiPlace::World && u.list && !u.list->Empty() && cam->SeesLayer(u.layer)) {
            f.worldUi.push_back({u.list, u.name});
            ++stats_.uiLists;
        }

    f.ambient = RenderSettings::ambientLight;
    f.fog = RenderSettings::fog;
    f.fogMode = RenderSettings::fogMode;
    f.fogColor = RenderSettings::fogColor;
    f.fogDensity = RenderSettings::fogDensity;
    f.fogStart = RenderSettings::fogStartDistance;
    f.fogEnd = RenderSettings::fogEndDistance;
    f.skyMode = RenderSettings::skyMode;
    f.skyColor = RenderSettings::skyColor;
    f.horizonColor = RenderSettings::horizonColor;
    f.groundColor = RenderSettings::groundColor;

    device_->RenderCamera(f);

    // "After I rendered": the camera object's hooks, then their screen lines.
    ScreenLines::Pending().clear();
    Ref<Camera> self(cam);
    const auto hooks = cam->object()->components();
    for (Component* c : std::vector<Component*>(hooks.begin(), hooks.end()))
        if (HasCallback(c, kCbPostRender) && c->IsActiveAndEnabled()) CallGuarded(c, "OnPostRender", &Component::OnPostRender);
    if (!ScreenLines::Pending().empty() && self.get()) device_->DrawScreenLines(f, ScreenLines::Pending());
    ScreenLines::Pending().clear();
    Camera::SetCurrent(nullptr);

    // The camera canvases over its picture, in the target's pixels.
    gfx::UiOverlay o;
    o.name = f.name;
    o.target = f.target;
    o.pixelRect = f.pixelRect;
    for (const UiSubmission& u : ui_) {
        if (u.place != UiPlace::Camera || !u.list || u.list->Empty() || u.camera.get() != cam || !self.get()) continue;
        o.list = u.list;
        o.canvas = u.name;
        device_->DrawUi(o);
        ++stats_.uiLists;
    }
}

// ---- facade -----------------------------------------------------------------------------------
bool Render::IsNull() { return !RenderModule::Current() || RenderModule::Current()->IsNull(); }
std::string Render::BackendName() { return RenderModule::Current() ? RenderModule::Current()->device().Name() : "none"; }
void Render::RequestScreenshot(const std::string& path, int64_t frame) {
    if (RenderModule* m = RenderModule::Current()) m->RequestScreenshot(path, frame);
    else Log::Warning("Screenshot " + path + " not written: no renderer");
}
bool Render::ReadScreen(std::vector<Color32>& px, int& w, int& h) {
    RenderModule* m = RenderModule::Current();
    return m && m->device().ReadScreen(px, w, h);
}
bool Render::SaveScreenshot(const std::string& path) {
    std::vector<Color32> px;
    int w = 0, h = 0;
    if (!ReadScreen(px, w, h)) return false;
    return Image::SavePng(path, w, h, px);
}
bool Render::ReadPixels(const RenderTexture& rt, std::vector<Color32>& px) {
    RenderModule* m = RenderModule::Current();
    return m && m->device().ReadTexture(rt, px);
}
const std::vector<DrawRecord>& Render::Records() {
    static const std::vector<DrawRecord> none;
    RenderModule* m = RenderModule::Current();
    const std::vector<DrawRecord>* r = m ? m->device().Records() : nullptr;
    return r ? *r : none;
}
RenderStats Render::Stats() { return RenderModule::Current() ? RenderModule::Current()->stats() : RenderStats{}; }
void Render::SetUi(std::vector<UiSubmission> lists) {
    if (RenderModule* m = RenderModule::Current()) m->SetUi(std::move(lists));
}

// The module: GL in a window, or offscreen when headless.
QV_ENGINE_MODULE(RenderModule, [](const EngineConfig& c) {
    RenderOptions o;
    o.visibleWindow = !c.headless;
    if (c.render == "null") o.backend = RenderBackend::Null;
    else if (c.render == "gl") o.backend = RenderBackend::Gl;
    return std::make_unique<RenderModule>(c, o);
});

}  // namespace eng
