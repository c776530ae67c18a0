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

class MeshFilter;

// The mesh a filter holds: a shared pointer that tells the renderers on the filter's object when
// another mesh takes its place (assigning it is all a caller does).
class MeshSlot : public std::shared_ptr<Mesh> {
public:
    MeshSlot() = default;
    MeshSlot(const MeshSlot& o) : std::shared_ptr<Mesh>(o) {}
    MeshSlot& operator=(const MeshSlot& o) {
        Set(o);
        return *this;
    }
    MeshSlot& operator=(std::shared_ptr<Mesh> m) {
        Set(std::move(m));
        return *this;
    }
    void reset() { Set(nullptr); }

private:
    friend class MeshFilter;
    void Set(std::shared_ptr<Mesh> m);
    MeshFilter* owner_ = nullptr;
};

// Content gives the mesh as any asset field; a value set this way tells the renderers too.
template <>
struct FieldTraits<MeshSlot> : FieldTraits<std::shared_ptr<Mesh>> {
    static bool Parse(std::string_view t, MeshSlot& v, LoadContext& ctx) {
        std::shared_ptr<Mesh> m;
        const bool ok = FieldTraits<std::shared_ptr<Mesh>>::Parse(t, m, ctx);
        v = std::move(m);
        return ok;
    }
};

class MeshFilter : public Component {
public:
    MeshFilter();
    ~MeshFilter() override;
    // Content names meshes by generator text ("box 2 1 4") or mesh asset name.
    MeshSlot mesh;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("mesh", &MeshFilter::mesh);
    }

    void OnCreate() override;
    void OnDestroy() override;

    // Changes with every filter made or freed anywhere (the renderers' cached filters follow it).
    static uint64_t Generation() { return generation_; }
    // A filter was destroyed on its own (its object stays): moves the generation.
    static void Destroyed() { ++generation_; }

private:
    friend class MeshSlot;
    // The renderers on this object draw another mesh now.
    void TellRenderers();
    static inline uint64_t generation_ = 1;
};

class MeshRenderer : public Component {
    friend class MeshFilter;
    // What culling reads of every renderer it is handed (the filter and its mesh, the world, the
    // cached box) comes first, on the line after the component's own.
    mutable MeshFilter* filter_ = nullptr;
    mutable uint64_t filterGeneration_ = 0;
    mutable Mesh* mesh_ = nullptr;  // filter_'s mesh (its filter tells it of another)
    const World* world_ = nullptr;  // its object's (kept from the first enable: objects stay in their world)
    mutable Bounds bounds_;
    mutable uint32_t boundsPose_ = ~0u;  // no pose yet (a transform starts at 0 and counts up)
    mutable uint32_t boundsMesh_ = 0;
    int index_ = -1;
    bool instanced_ = false;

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

    // The object's mesh filter (cached; found again once a filter anywhere is made, freed or
    // destroyed, or this one is handed another mesh).
    MeshFilter* filter() const;
    // The mesh of filter() (null without a filter or a mesh), read without touching the filter.
    Mesh* FilterMesh() const {
        filter();
        return mesh_;
    }
    // Its object's world, for a renderer that has been enabled (the renderers' list holds only those).
    const World* EnabledWorld() const { return world_; }
    // World-space box around the mesh (zero-size at the object's position without a mesh).
    virtual Bounds bounds() const;
    // A box sure to hold bounds(), when one comes more cheaply than bounds() itself (false: none
    // does). A test that this box fails, bounds() fails too.
    virtual bool LooseBounds(Bounds& out) const {
        (void)out;
        return false;
    }
    // True when bounds() follows from this object's pose and its mesh alone (a skinned renderer's
    // follows its bones): such a renderer may wait in the spatial index while it stays put.
    virtual bool BoundsFollowPose() const { return true; }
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

    // Where the renderers' spatial index keeps it.
    struct IndexPlace {
        int8_t kind = 0;  // none, grid, large, moving
        int cell = -1;
        int slot = -1;
        int meshSlot = -1;  // among the grid users of its mesh
        Mesh* mesh = nullptr;
    };
    IndexPlace indexPlace_;
    // Its place in the list of Active().
    int RegistryIndex() const { return index_; }

private:
    void Unregister();
};

}  // namespace eng
