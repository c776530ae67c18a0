#pragma once
// A light flash on an effect template: animates a light's range along a curve. Only what the
// effect pool calls is here so far; the curve itself comes with the weather and light work.
#include "platform/core/Object.h"

class RQ_LightCurve : public eng::Component {
public:
    // Starts (or restarts) the curve.
    void Play();
    bool isPlaying() const { return playing_; }

    static void Describe(eng::Fields& f) { eng::Component::Describe(f); }

private:
    bool playing_ = false;
};
