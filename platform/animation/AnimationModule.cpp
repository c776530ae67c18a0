#include "platform/animation/AnimationModule.h"

#include <memory>

#include "platform/animation/Animator.h"

namespace eng {

void AnimationModule::Animate(float dt) { evaluated_ = Animator::EvaluateAll(dt); }

QV_ENGINE_MODULE(AnimationModule, 350, [](const EngineConfig&) { return std::make_unique<AnimationModule>(); });

}  // namespace eng
