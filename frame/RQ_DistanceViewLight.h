#pragma once
// A light shown only near the first player's camera: off beyond its view distance, fading in over
// the last quarter of it, and only while the player camera renders in the deferred path.
#include "frame/RQ_DistanceView.h"
#include "platform/core/Handle.h"

namespace eng {
class Light;
}

class RQ_DistanceViewLight : public RQ_DistanceView {
public:
    eng::Ref<eng::Light> useLight;  // the light on the same object
    float intensity = 1;            // its full intensity, taken before the first frame

    static void Describe(eng::Fields& f) { RQ_DistanceView::Describe(f); }

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
};
