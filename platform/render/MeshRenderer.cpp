/*
 * Tracks the enabled mesh renderers and lets each cache its object's filter, mesh and world box. A
 * cached filter is dropped in two ways: a global generation moves when filters are made or freed,
 * and a mesh swap clears the stamp of renderers on the same object. Changes are passed on to
 * RendererIndex too.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/DestroyHooks.h"
#include "platform/render/RendererIndex.h"

namespace eng {

QV_COMPONENT(MeshFilter);
QV_COMPONENT(MeshRenderer);

namespace {
// A mesh filter destroyed on its own: the renderers' cached filters look again.
void OnLoneDestroy(Component* c) {
    if (dynamic_cast<MeshFilter*>(c)) MeshFilter::Destroyed();
}
const bool loneDestroyHooked = AddLoneDestroyHook(&OnLoneDestroy);
}  // namespace

namespace {
std::vector<MeshRenderer*>& Registry() {
    static std::vector<MeshRenderer*> r;
    return r;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::Active() { return Registry(); }

void MeshSlot::Set(std::shared_ptr<Mesh> m) {
    // Compared before the move below replaces the old pointer. Assigning the same mesh again tells
    // nobody, nor does a slot without an owner.
    const bool other = m.get() != get();
    static_cast<std::shared_ptr<Mesh>&>(*this) = std::move(m);
    if (other && owner_) owner_->TellRenderers();
}

MeshFilter::MeshFilter() {
    mesh.owner_ = this;
    ++generation_;
}
MeshFilter::~MeshFilter() { ++generation_; }

void MeshFilter::OnCreate() { TellRenderers(); }
void MeshFilter::OnDestroy() { TellRenderers(); }

void MeshFilter::TellRenderers() {
    const SceneObject* o = object();
    if (!o) return;
    for (Component* c : o->components())
        if (auto* r = dynamic_cast<MeshRenderer*>(c)) {
            // Generations start at 1 and count up, so 0 forces the next filter() call to look
            // again.
            r->filterGeneration_ = 0;  // its cached mesh may be this filter's old one
            RendererIndex::Get().Changed(r);
        }
}

MeshRenderer::~MeshRenderer() { Unregister(); }

void MeshRenderer::OnEnable() {
    if (index_ >= 0) return;
    world_ = object()->world();
    index_ = int(Registry().size());
    Registry().push_back(this);
    RendererIndex::Get().Add(this);
}
void MeshRenderer::OnDisable() { Unregister(); }

void MeshRenderer::Unregister() {
    RendererIndex::Get().Remove(this);
    if (index_ < 0) return;
    auto& r = Registry();
    MeshRenderer* last = r.back();
    // The last renderer fills the gap, so removal is cheap but order is not kept: removing 1 of
    // 0..4 moves 4 to 1. index_ is cleared at the end because last may be this very renderer.
    r[size_t(index_)] = last;
    last->index_ = index_;
    r.pop_back();
    if (last != this) RendererIndex::Get().Reordered(last);
    index_ = -1;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(m));
    else sharedMaterials[0] = std::move(m);
    instanced_ = false;
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    // Copies are made once, until SetSharedMaterial clears the flag; null entries stay null.
    if (!instanced_) {
        for (auto& m : sharedMaterials)
            if (m) m = std::make_shared<Material>(*m);
        instanced_ = true;
    }
    return sharedMaterials;
}

std::shared_ptr<Material> MeshRenderer::material() {
    auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

MeshFilter* MeshRenderer::filter() const {
    // A filter is destroyed either on its own (the generation moves) or with its object, this
    // renderer's too: a destroyed renderer looks again.
    if (filterGeneration_ != MeshFilter::Generation() || IsDestroyed()) {
        filter_ = object()->GetComponent<MeshFilter>();
        Mesh* m = filter_ ? filter_->mesh.get() : nullptr;
        // Two meshes can carry the same version number, so the version test in bounds() alone
        // could miss the swap.
        if (m != mesh_) boundsPose_ = ~0u;  // another mesh: the box is measured again
        mesh_ = m;
        filterGeneration_ = IsDestroyed() ? 0 : MeshFilter::Generation();
    }
    return filter_;
}

Bounds MeshRenderer::bounds() const {
    const Transform* t = transform();
    // Has to come before the comparison below, since looking up the filter may reset boundsPose_.
    const Mesh* m = FilterMesh();
    uint32_t mv = m ? m->Version() : 0;
    if (t->PoseVersion() != boundsPose_ || mv != boundsMesh_) {
        boundsPose_ = t->PoseVersion();
        boundsMesh_ = mv;
        bounds_ = m ? Bounds::Transformed(m->bounds, t->localToWorldMatrix()) : Bounds(t->position(), Vec3());
    }
    return bounds_;
}

}  // namespace eng
