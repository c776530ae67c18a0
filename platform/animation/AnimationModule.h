#pragma once
// The animation pass as an engine module: once per frame, after the updates and the resumed
// routines and before the late updates, every active animator is evaluated by the frame's game
// time (Animator::EvaluateAll).
#include "platform/core/Engine.h"

namespace eng {

class AnimationModule : public EngineModule {
public:
    void Animate(float dt) override;
    // Animators evaluated in the last pass.
    int evaluatedLastFrame() const { return evaluated_; }

private:
    int evaluated_ = 0;
};

}  // namespace eng
