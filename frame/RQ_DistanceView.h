#pragma once
// An object shown only near the camera; its view distance scales with the level-of-detail bias.
#include "platform/core/Object.h"

class RQ_DistanceView : public eng::Component {
public:
    float dist = 30;       // nominal view distance, metres
    float distUse = 30;    // dist x 0.5 x the level-of-detail bias
    float distMin = 22.5f;  // 0.75 x distUse: full intensity below it
    float distMinMax = 7.5f;  // distUse - distMin: width of the fade band
    bool _canEnabled = true;  // false forbids the light whatever the distance

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("dist", &RQ_DistanceView::dist);
    }

    void OnCreate() override { UpLoadBias(); }
    // Recomputes the distances from dist and the current bias.
    void UpLoadBias();
    bool canEnabled() const { return _canEnabled; }
    void SetCanEnabled(bool on) { _canEnabled = on; }
};
