/*
 * Registers an engine module that evaluates the active animators in the animation phase and keeps
 * the number evaluated for the last pass.
 */
#include "platform/animation/AnimationModule.h"

#include <memory>

#include "platform/animation/Animator.h"

namespace eng {

AnimationModule::AnimationModule() {
    On(FramePhase::Animation, [this] { Animate(Time::DeltaTime()); });
}

void AnimationModule::Animate(float dt) { evaluated_ = Animator::EvaluateAll(dt); }

QV_ENGINE_MODULE(AnimationModule, [](const EngineConfig&) { return std::make_unique<AnimationModule>(); });

}  // namespace eng
