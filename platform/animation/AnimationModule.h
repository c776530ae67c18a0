#pragma once
// The animation pass as an engine module: in the animation phase of every frame (after the
// updates and the resumed routines, before the late updates) every active animator is evaluated by
// the frame's game time (Animator::EvaluateAll).
#include "platform/core/Engine.h"

namespace eng {

class AnimationModule : public EngineModule {
public:
    AnimationModule();
    void Animate(float dt);
    // Animators evaluated in the last pass.
    int evaluatedLastFrame() const { return evaluated_; }

private:
    int evaluated_ = 0;
};

}  // namespace eng
