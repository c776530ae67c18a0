#pragma once
// Mesh data shared by rendering and physics: vertex attributes, triangle-list sub-meshes and
// local bounds.
//
// Front faces are clockwise seen from outside, in the left-handed world (x right, y up,
// z forward); for a triangle (a, b, c) the outward face normal is Cross(b - a, c - a).
//
// The attribute arrays are public. Whoever changes them calls MarkChanged() (and
// MarkIndicesChanged() for index changes) so that GPU copies follow: a renderer keeps the
// Version() it last uploaded and uploads again when the mesh reports another one. Versions are
// drawn from one process-wide counter, so two meshes (or one mesh before and after a change)
// never report the same version for different data.
#include "platform/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct SubMesh {
    std::vector<uint32_t> indices;  // triangle list: three indices per triangle
};

// Up to four bones moving a vertex of a skinned mesh, the heaviest first; the weights sum to 1.
// Unused slots have weight 0.
struct BoneWeight {
    uint8_t index[4] = {0, 0, 0, 0};
    float weight[4] = {1, 0, 0, 0};
};

class Mesh {
public:
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;  // xyz tangent, w = +-1 bitangent sign: b = Cross(n, t) * w
    std::vector<Vec2> uv;
    std::vector<Color32> colors;
    std::vector<SubMesh> subMeshes;
    Bounds bounds;
    // Skinning: one entry per vertex (or none), and per bone the matrix from mesh space into the
    // bone's space in the pose the mesh was modelled in.
    std::vector<BoneWeight> boneWeights;
    std::vector<Mat4> bindPoses;

    Mesh();

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    int SubMeshCount() const { return static_cast<int>(subMeshes.size()); }

    // The index list of sub-mesh sub; an empty list when there is no such sub-mesh.
    const std::vector<uint32_t>& Triangles(int sub = 0) const;
    // Replaces the index list of sub-mesh sub, adding empty sub-meshes up to it when needed.
    // A negative sub changes nothing.
    void SetTriangles(std::vector<uint32_t> indices, int sub = 0);

    // Bounds around every vertex (zero bounds at the origin without vertices).
    void RecalculateBounds();
    // Whoever keeps boxes derived from a mesh's bounds (the renderers' spatial index) sets a hook
    // and marks the meshes it follows; RecalculateBounds calls the hook for a marked mesh. The
    // mark is not copied with the mesh.
    using BoundsHook = void (*)(Mesh*);
    static void SetBoundsHook(BoundsHook hook) { boundsHook_ = hook; }
    void SetBoundsWatched(bool on) { boundsWatched_.on = on; }
    bool BoundsWatched() const { return boundsWatched_.on; }
    // Per-vertex normals: the area-weighted sum of the face normals of the triangles using the
    // vertex, normalised. A vertex no triangle uses gets a zero normal. Triangles with an index
    // out of range are skipped.
    void RecalculateNormals();
    // Per-vertex tangents from the triangles' position and uv edges, accumulated per vertex, made
    // orthogonal to the normal (Gram-Schmidt) and normalised; w is -1 when Cross(n, t) points
    // against the accumulated bitangent, else 1. A vertex without a usable uv direction gets some
    // unit vector orthogonal to its normal. Without one uv per vertex every tangent is (1, 0, 0, 1);
    // without one normal per vertex the tangents are only normalised.
    void RecalculateTangents();

    // The vertex data (any attribute) changed.
    void MarkChanged();
    uint32_t Version() const { return version_; }
    // The index lists changed; bumps Version() too.
    void MarkIndicesChanged();
    uint32_t IndexVersion() const { return indexVersion_; }

    // A deep copy with versions of its own.
    std::shared_ptr<Mesh> Copy() const;

    // Sorts each vertex's bone weights heaviest first and makes them sum to 1 (a vertex with no
    // weight at all goes to bone 0).
    void NormalizeBoneWeights();

    // True when every index is in range, every sub-mesh holds whole triangles and every
    // attribute array is either empty or one entry per vertex, and every weighted bone has a bind
    // pose with finite, non-negative weights; otherwise false with the reason
    // in *why (when given).
    bool Validate(std::string* why = nullptr) const;

private:
    struct Mark {
        bool on = false;
        Mark() = default;
        Mark(const Mark&) {}
        Mark& operator=(const Mark&) { return *this; }
    };
    uint32_t version_ = 0;
    uint32_t indexVersion_ = 0;
    Mark boundsWatched_;
    static inline BoundsHook boundsHook_ = nullptr;
};

}  // namespace eng
