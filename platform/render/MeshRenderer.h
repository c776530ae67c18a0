#pragma once
// Mesh filters and mesh renderers. A renderer draws its object's mesh filter's mesh, sub-mesh i
// with material i (the last material serves any further sub-mesh).
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/Material.h"

namespace eng {

enum class ShadowCastingMode { Off, On, ShadowsOnly };
QV_ENUM_NAMES(ShadowCastingMode, "Off", "On", "ShadowsOnly")

class MeshFilter : public Component {
public:
    // Content names meshes by generator text ("box 2 1 4") or mesh asset name.
    std::shared_ptr<Mesh> mesh;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("mesh", &MeshFilter::mesh);
    }
};

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    ~MeshRenderer() override;

    // The materials shared with every other user of the same assets.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own materials: the first call replaces every shared material by a copy
    // that only this renderer uses (changing it changes no other renderer).
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();
    bool HasInstanceMaterials() const { return instanced_; }

    MeshFilter* filter() const;
    // World-space box around the mesh (zero-size at the object's position without a mesh).
    virtual Bounds bounds() const;
    // The bone matrices a skinned renderer draws its mesh with this frame (null: not skinned).
    virtual const std::vector<Mat4>* SkinMatrices() const { return nullptr; }
    // Seen by at least one camera in the last rendered frame.
    bool isVisible() const { return visibleFrame_ >= 0 && visibleFrame_ + 1 >= lastRenderFrame_; }

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("materials", &MeshRenderer::sharedMaterials);
        f.Add("shadowCastingMode", &MeshRenderer::shadowCastingMode);
        f.Add("receiveShadows", &MeshRenderer::receiveShadows);
    }

    void OnEnable() override;
    void OnDisable() override;

    // Every enabled renderer on an active object (the render layer walks it each frame).
    static const std::vector<MeshRenderer*>& Active();

    // Filled by the renderer each frame.
    int64_t visibleFrame_ = -1;
    static inline int64_t lastRenderFrame_ = 0;

private:
    void Unregister();
    int index_ = -1;
    bool instanced_ = false;
    mutable uint32_t boundsPose_ = ~0u;
    mutable uint32_t boundsMesh_ = 0;
    mutable const Transform* boundsTransform_ = nullptr;
    mutable Bounds bounds_;
};

}  // namespace eng
