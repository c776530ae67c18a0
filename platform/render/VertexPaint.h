#pragma once
// Sets the vertex colours of its object's mesh from content: every vertex takes baseColor, and
// vertices within spotRadius of spotCenter (object space) blend toward spotColor. The mesh is
// copied first so that a shared mesh asset stays as it was. Serves materials that read the
// vertex colours (the car body's damage tint).
#include "platform/core/Object.h"

namespace eng {

class VertexPaint : public Component {
public:
    Color baseColor{0, 0, 1, 0};
    Color spotColor{1, 0, 1, 0};
    Vec3 spotCenter;
    float spotRadius = 0;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("baseColor", &VertexPaint::baseColor);
        f.Add("spotColor", &VertexPaint::spotColor);
        f.Add("spotCenter", &VertexPaint::spotCenter);
        f.Add("spotRadius", &VertexPaint::spotRadius);
    }
    void OnStart() override { Apply(); }
    // Paints now (again).
    void Apply();

private:
    bool copied_ = false;
};

}  // namespace eng
