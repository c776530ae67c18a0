#pragma once
// Developer overlay on a camera: segments queued in screen pixels are drawn in red over the
// camera's picture right after it rendered, then the queue is emptied. Development builds only.
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Material;
}

class RQ_LinesOnScreen : public eng::Component {
public:
    static inline eng::Ref<RQ_LinesOnScreen> me;

    std::shared_ptr<eng::Material> mat;
    eng::Vec3 startVertex;
    eng::Vec3 mousePos;
    // Queued points, two per segment.
    std::vector<eng::Vec2> points;

    static void Describe(eng::Fields& f);

    void Append(eng::Vec2 p, eng::Vec2 p2);
    void Append(float x, float y, float x2, float y2) { Append({x, y}, {x2, y2}); }

    void OnCreate() override;
    void OnDestroy() override;
    void OnPostRender() override;
};
