/*
 * Gathers the triangles of the meshes under a scene object into one world-space vertex and index
 * list, in the form NavMesh::Build takes.
 */
#include "platform/navigation/NavMesh.h"

#include "platform/mesh/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

void NavMesh::CollectGeometry(const SceneObject* root, std::vector<Vec3>& vertices, std::vector<uint32_t>& triangles) {
    if (!root) return;
    for (MeshFilter* f : root->GetComponentsInChildren<MeshFilter>()) {
        const Mesh* m = f->sharedMesh().get();
        if (!m || m->vertices.empty()) continue;
        const Mat4& toWorld = f->transform()->localToWorldMatrix();
        // Indices count from their own mesh's first vertex, so they shift by what the list already
        // holds: after a 24-vertex box, the next mesh's index 0 becomes 24.
        const uint32_t base = uint32_t(vertices.size());
        for (const Vec3& v : m->vertices) vertices.push_back(toWorld.MultiplyPoint3x4(v));
        for (const SubMesh& s : m->subMeshes)
            for (size_t i = 0; i + 2 < s.indices.size(); i += 3)
                if (s.indices[i] < m->vertices.size() && s.indices[i + 1] < m->vertices.size() &&
                    s.indices[i + 2] < m->vertices.size())
                    for (size_t k = 0; k < 3; ++k) triangles.push_back(base + s.indices[i + k]);
    }
}

QV_COMPONENT(NavMeshAgent);

}  // namespace eng
