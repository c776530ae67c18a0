/*
 * Draws the registered GRenderers into the G-buffer of deferred cameras. Serve is reached from the
 * pre-render hook or from OnWillRenderObject; it finds or creates the camera's command list and
 * has Fill record it again. Disabling detaches the lists but keeps their entries, so enabling can
 * put them back.
 */
#include "frame/GRendererSystem.h"

#include <algorithm>

#include "frame/GRenderer.h"
#include "platform/core/Time.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/MeshRenderer.h"

QV_COMPONENT(GRendererSystem);

GRendererSystem::GRendererSystem() { cur = this; }

GRendererSystem::~GRendererSystem() {
    // The hook's lambda captures this, so it must not outlive the object.
    if (hook_) eng::Camera::RemovePreRenderHook(hook_);
}

void GRendererSystem::Init() {
    eng::MeshFilter* mf = object()->GetComponent<eng::MeshFilter>();
    if (!mf) mf = object()->AddComponent<eng::MeshFilter>();
    auto m = std::make_shared<eng::Mesh>();
    // The last two corners coincide, so the triangle has no area and paints nothing, yet its
    // bounds reach almost 10 million units each way on x and z.
    m->vertices = {{-9999999, -500, -9999999}, {9999999, -500, 9999999}, {9999999, -500, 9999999}};
    m->SetTriangles({0, 1, 2});
    m->RecalculateBounds();
    m->MarkChanged();
    mf->mesh = m;
}

// An object with a mesh renderer is served through OnWillRenderObject; the hook stands in when
// there is none.
bool GRendererSystem::UsesHook() const { return object()->GetComponent<eng::MeshRenderer>() == nullptr; }

void GRendererSystem::OnEnable() {
    cur = this;
    // Must come first, since the loop below uses each camera without a null check.
    Prune();
    // Lists detached on disable go back on their cameras.
    for (Entry& e : m_Cameras)
        if (!e.attached) {
            e.camera->AddCommandList(eng::CameraEvent::BeforeLighting, e.buffer);
            e.attached = true;
        }
    if (!hook_ && UsesHook())
        hook_ = eng::Camera::AddPreRenderHook([this](eng::Camera& c) { Serve(c); });
}

void GRendererSystem::OnDisable() {
    for (Entry& e : m_Cameras)
        if (e.attached) {
            // The entries are not pruned here, so a camera may already be gone; its entry is still
            // marked detached.
            if (eng::Camera* c = e.camera.get()) c->RemoveCommandList(eng::CameraEvent::BeforeLighting, e.buffer);
            e.attached = false;
        }
    if (hook_) {
        eng::Camera::RemovePreRenderHook(hook_);
        hook_ = 0;
    }
}

void GRendererSystem::Prune() {
    m_Cameras.erase(std::remove_if(m_Cameras.begin(), m_Cameras.end(), [](const Entry& e) { return !e.camera.IsLive(); }),
                    m_Cameras.end());
}

// The list still belongs to its entry; null means the camera has no entry.
const eng::CommandList* GRendererSystem::BufferFor(const eng::Camera* c) const {
    for (const Entry& e : m_Cameras)
        if (e.camera.get() == c) return e.buffer.get();
    return nullptr;
}

void GRendererSystem::OnWillRenderObject() {
    if (eng::Camera* c = eng::Camera::current()) Serve(*c);
}

void GRendererSystem::Serve(eng::Camera& cam) {
    if (!object()->activeInHierarchy() || !enabled() || IsDestroyed()) return;
    if (cam.actualRenderingPath() != eng::RenderingPath::Deferred) return;
    Prune();
    Entry* entry = nullptr;
    for (Entry& e : m_Cameras)
        if (e.camera.get() == &cam) entry = &e;
    if (entry) {
        // The same list stays attached from frame to frame, so without clearing it the old draws
        // would pile up.
        entry->buffer->Clear();
        if (!entry->attached) {
            cam.AddCommandList(eng::CameraEvent::BeforeLighting, entry->buffer);
            entry->attached = true;
        }
    } else {
        Entry e;
        e.camera = &cam;
        e.buffer = std::make_shared<eng::CommandList>("My! DeferredRenderer");
        cam.AddCommandList(eng::CameraEvent::BeforeLighting, e.buffer);
        e.attached = true;
        m_Cameras.push_back(std::move(e));
        // Taken after push_back, which may move the entries to new memory.
        entry = &m_Cameras.back();
    }
    Fill(*entry->buffer);
}

void GRendererSystem::Fill(eng::CommandList& cl) {
    using eng::RenderTargetId;
    using eng::TargetKind;
    auto drawAll = [&](const std::unordered_set<GRenderer*>& set) {
        // The set is unordered, so overlapping renderers of one kind have no fixed drawing order.
        for (GRenderer* r : set) {
            eng::MeshFilter* mf = r->mesh.get();
            if (!mf || !mf->mesh || !r->m_Material) continue;
            cl.DrawMesh(mf->mesh, r->transform()->localToWorldMatrix(), r->m_Material, 0);
        }
    };
    GRenderer::Arr& arr = GRenderer::Arr::instance();
    cl.GetTemporaryRT("_NormalsCopy", -1, -1);
    // Copied before any draw below writes GBuffer2, so the copy holds the original normals; a
    // shader cannot normally read the target it is drawing into.
    cl.Blit(RenderTargetId(TargetKind::GBuffer2), RenderTargetId::Temp("_NormalsCopy"));
    cl.SetRenderTarget(RenderTargetId(TargetKind::GBuffer0), RenderTargetId(TargetKind::CameraTarget));
    drawAll(arr.m_sDiffuse);
    cl.SetRenderTarget(RenderTargetId(TargetKind::GBuffer2), RenderTargetId(TargetKind::CameraTarget));
    drawAll(arr.m_sNormals);
    // Binds two colour targets at once, so these renderers fill both in a single draw, after the
    // two single-target groups.
    cl.SetRenderTarget(std::vector<RenderTargetId>{mrt[0], mrt[1]}, RenderTargetId(TargetKind::CameraTarget));
    drawAll(arr.m_sBoth);
    cl.ReleaseTemporaryRT("_NormalsCopy");
}
