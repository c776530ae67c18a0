#pragma once
// A small rig for animation tests: a root with an animator over a few bones, state machines and
// clips written inline, and the animation pass in the engine.
#include <map>
#include <memory>
#include <string>

#include "platform/animation/AnimationModule.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "support/TestWorld.h"

namespace eng::test {

class AnimRig {
public:
    AnimRig() {
        tw_.engine().AddModule(&module_);
        root = world().CreateObject("Person");
        hips = world().CreateObject("Hips", root->transform())->transform();
        arm = world().CreateObject("LeftUpperArm", hips)->transform();
        hips->SetLocalPosition({0, 1, 0});
        root->AddComponent<Skeleton>();  // bones named by their roles
    }
    ~AnimRig() { tw_.engine().RemoveModule(&module_); }

    World& world() { return tw_.world(); }
    TestWorld& tw() { return tw_; }

    // A clip by name for the state machines written afterwards.
    std::shared_ptr<AnimationClip> Clip(const std::string& name, const std::string& body, const std::string& attrs = "") {
        std::vector<std::string> errors;
        auto c = AnimationClip::FromXml("<clip " + attrs + ">" + body + "</clip>", name, &errors);
        for (auto& e : errors) ADD_FAILURE() << name << ": " << e;
        clips_[name] = c;
        return c;
    }
    std::shared_ptr<AnimatorController> Controller(const std::string& xml, std::vector<std::string>* errors = nullptr) {
        std::vector<std::string> own;
        auto c = AnimatorController::FromXml(xml, "Test", errors ? errors : &own, [this](std::string_view n, std::string* e) {
            auto it = clips_.find(std::string(n));
            if (it == clips_.end()) {
                *e = "not in the test";
                return std::shared_ptr<AnimationClip>();
            }
            return it->second;
        });
        if (!errors)
            for (auto& e : own) ADD_FAILURE() << e;
        return c;
    }
    // An animator on the root playing the state machine.
    Animator* Animate(const std::string& xml, SceneObject* on = nullptr) {
        Animator* a = (on ? on : root)->AddComponent<Animator>();
        a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
        a->SetController(Controller(xml));
        return a;
    }
    // Frames of 1/16 s (a frame never runs more than five physics steps, 1/12 s of game time).
    void Step(int n = 1, float dt = 1.0f / 16) { tw_.Step(n, dt); }

    SceneObject* root = nullptr;
    Transform* hips = nullptr;
    Transform* arm = nullptr;

private:
    TestWorld tw_;
    AnimationModule module_;
    std::map<std::string, std::shared_ptr<AnimationClip>> clips_;
};

// Angle in degrees of a rotation about the x axis (for rotations that are about x only).
inline float PitchOf(const Quat& q) {
    Vec3 f = q * Vec3::Forward();
    return std::atan2(-f.y, f.z) * kRad2Deg;
}

}  // namespace eng::test
