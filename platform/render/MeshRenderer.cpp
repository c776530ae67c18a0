#include "platform/render/MeshRenderer.h"

namespace eng {

QV_COMPONENT(MeshFilter);
QV_COMPONENT(MeshRenderer);

namespace {
std::vector<MeshRenderer*>& Registry() {
    static std::vector<MeshRenderer*> r;
    return r;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::Active() { return Registry(); }

MeshRenderer::~MeshRenderer() { Unregister(); }

void MeshRenderer::OnEnable() {
    if (index_ >= 0) return;
    index_ = int(Registry().size());
    Registry().push_back(this);
}
void MeshRenderer::OnDisable() { Unregister(); }

void MeshRenderer::Unregister() {
    if (index_ < 0) return;
    auto& r = Registry();
    MeshRenderer* last = r.back();
    r[size_t(index_)] = last;
    last->index_ = index_;
    r.pop_back();
    index_ = -1;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(m));
    else sharedMaterials[0] = std::move(m);
    instanced_ = false;
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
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

MeshFilter* MeshRenderer::filter() const { return object()->GetComponent<MeshFilter>(); }

Bounds MeshRenderer::bounds() const {
    const Transform* t = transform();
    MeshFilter* f = filter();
    const Mesh* m = f ? f->mesh.get() : nullptr;
    uint32_t mv = m ? m->Version() : 0;
    if (t != boundsTransform_ || t->PoseVersion() != boundsPose_ || mv != boundsMesh_) {
        boundsTransform_ = t;
        boundsPose_ = t->PoseVersion();
        boundsMesh_ = mv;
        bounds_ = m ? Bounds::Transformed(m->bounds, t->localToWorldMatrix()) : Bounds(t->position(), Vec3());
    }
    return bounds_;
}

}  // namespace eng
