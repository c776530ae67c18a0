/*
 * Fills a mesh's colour array by each vertex's distance from one spot, on a copy made at the first
 * Apply.
 */
#include "platform/render/VertexPaint.h"

#include "platform/render/MeshRenderer.h"

namespace eng {

QV_COMPONENT(VertexPaint);

void VertexPaint::Apply() {
    MeshFilter* mf = object()->GetComponent<MeshFilter>();
    if (!mf || !mf->mesh) return;
    if (!copied_) {
        mf->mesh = mf->mesh->Copy();
        copied_ = true;
    }
    Mesh& m = *mf->mesh;
    m.colors.resize(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        float t = 0;
        // With spotRadius 2, a vertex 0.5 away gets 0.75 and one 3 away gets 0.
        if (spotRadius > 0) t = Clamp01(1.0f - Vec3::Distance(m.vertices[i], spotCenter) / spotRadius);
        m.colors[i] = Color32::From(Color::Lerp(baseColor, spotColor, t));
    }
    m.MarkChanged();
}

}  // namespace eng
