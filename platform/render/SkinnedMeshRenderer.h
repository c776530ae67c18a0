#pragma once
// Skinned mesh renderers: the mesh filter's mesh, with its bone weights and bind poses, drawn as
// its bones (ordinary transforms, in the mesh's bone order) pose it. Everything else is a mesh
// renderer's: materials, shadows, the G-buffer path, culling (by a box around the posed bones).
//
//   <SkinnedMeshRenderer materials="Skin;Head" bones="Hips;Hips/Spine;Hips/Spine/Chest"/>
//
// The vertex shader blends up to four bones per vertex; the quality setting of skin weights
// (QualitySettings::skinWeights) draws with two (0) or four (1). A bone that is missing (not
// given, or destroyed) stays where the mesh was modelled.
#include <vector>

#include "platform/render/MeshRenderer.h"

namespace eng {

class SkinnedMeshRenderer : public MeshRenderer {
public:
    std::vector<Ref<Transform>> bones;

    static void Describe(Fields& f) {
        MeshRenderer::Describe(f);
        f.Add("bones", &SkinnedMeshRenderer::bones);
    }

    // Per bone: the renderer's world-to-local x the bone's local-to-world x its bind pose, as
    // the bones stand now (recomputed when a bone or the renderer moved).
    const std::vector<Mat4>& BoneMatrices() const;
    const std::vector<Mat4>* SkinMatrices() const override;
    Bounds bounds() const override;
    // Around the bones' positions, without the palette: once the mesh was measured, and while the
    // renderer's scale is near uniform.
    bool LooseBounds(Bounds& out) const override;
    bool BoundsFollowPose() const override { return false; }
    // Bones per vertex the current quality draws with (2 or 4).
    static int WeightsPerVertex();

private:
    void Refresh() const;
    mutable std::vector<Mat4> palette_;
    mutable std::vector<uint32_t> versions_;
    mutable const Transform* paletteSelf_ = nullptr;
    mutable const Mesh* paletteMesh_ = nullptr;
    mutable uint32_t paletteMeshVersion_ = 0;
    // Per bone, how far the vertices it leads reach from it (in mesh units), for the bounds.
    mutable std::vector<float> reach_;
    mutable std::vector<Vec3> bindPos_;
    mutable Bounds skinBounds_;
    mutable std::vector<Transform*> bonesNow_;  // scratch of one refresh
    // The bones' records, looked up once and kept while no record anywhere was given back and the
    // bones list holds the same handles (a look-up per bone reads the handle table).
    const std::vector<Transform*>& BoneRecords() const;
    mutable std::vector<Ref<Transform>> bonesSeen_;
    mutable std::vector<Transform*> boneRecords_;
    mutable uint64_t boneReleases_ = ~uint64_t(0);
};

}  // namespace eng
