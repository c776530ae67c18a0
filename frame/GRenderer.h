#pragma once
// A mesh drawn straight into the deferred path's G-buffer before lighting: into the surface
// colour, the normals, or both. Its material's shader name decides which ("Diff", "Norm" or
// both in the name). The renderers are kept by kind in one registry that the G-buffer overlay
// system (GRendererSystem) draws from.
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

class GRenderer : public eng::Component {
public:
    enum class Kind : int32_t { Diffuse = 0, Normals = 1, Diffuse_Normals = 2 };

    // The three sets, one per kind; a renderer is in at most one of them.
    class Arr {
    public:
        std::unordered_set<GRenderer*> m_sDiffuse;
        std::unordered_set<GRenderer*> m_sNormals;
        std::unordered_set<GRenderer*> m_sBoth;

        // Created on first use; lives for the whole run.
        static Arr& instance();
        // Out of every set, then into the set of its current kind.
        void Add(GRenderer* r);
        void Remove(GRenderer* r);
    };

    ~GRenderer() override;

    std::shared_ptr<eng::Material> m_Material;
    Kind DebugKind = Kind::Diffuse;
    Kind m_Kind = Kind::Diffuse;
    eng::Ref<eng::MeshFilter> mesh;
    int32_t skip = 0;

    static void Describe(eng::Fields& f);

    // Derives the kind from the material's shader name and re-registers under it.
    void UpKinde();

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;

private:
    static inline Arr* m_Instance = nullptr;
};

QV_ENUM_NAMES(GRenderer::Kind, "Diffuse", "Normals", "Diffuse_Normals")
