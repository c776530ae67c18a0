#pragma once
// The animator: a component that plays a state machine (AnimatorController.h) on its object and
// everything below it. The animation pass evaluates every active animator once per frame, after
// the updates and the resumed routines and before the late updates: it moves each layer through
// its states, tells the state behaviours, writes the animated values (bone poses, rectangles,
// alphas, active flags, float parameters) and then calls the clips' events as named calls on the
// animator's object. Whatever writes a bone after the pass (late updates included) is what is
// drawn that frame.
//
//   <Animator controller="Person" cullingMode="CullCompletely" speed="1"/>
//
// Culling: with CullCompletely an animator none of whose renderers (mesh renderers below its
// object) was seen by a camera in the last rendered frame is not evaluated at all: its time
// stands still and no events fire. An animator without renderers, or in a run that renders
// nothing, is never culled. AlwaysAnimate evaluates it whatever is seen.
//
// Disabling the animator freezes it where it is; enabling it again starts every layer afresh in
// its default state, with the parameters as they were.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/Skeleton.h"
#include "platform/animation/StateBehaviour.h"
#include "platform/core/Object.h"

namespace eng {

class MeshRenderer;

enum class AnimatorCullingMode { AlwaysAnimate, CullCompletely };
QV_ENUM_NAMES(AnimatorCullingMode, "AlwaysAnimate", "CullCompletely")

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    // A parameter's start value on this animator, over the state machine's own:
    //   <Animator controller="Person"><parameters><set name="up" value="1.1"/></parameters></Animator>
    struct StartValue {
        std::string name;
        std::string value;  // "1.5", "3", "true" by the parameter's kind
        static void Describe(Fields& f) {
            f.Add("name", &StartValue::name);
            f.Add("value", &StartValue::value);
        }
    };

    std::shared_ptr<AnimatorController> controller;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::CullCompletely;
    float speed = 1;
    std::vector<StartValue> parameters;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("controller", &Animator::controller);
        f.Add("cullingMode", &Animator::cullingMode);
        f.Add("speed", &Animator::speed);
        f.Add("parameters", &Animator::parameters);
    }

    // Another state machine: parameters, states and behaviours start afresh.
    void SetController(std::shared_ptr<AnimatorController> c);

    // Parameters by name. An unknown name, or a name of another kind of parameter, is logged
    // once per state machine and name and changes nothing (getters then answer 0 / false).
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    int layerCount() const;
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    // Layer 0 always plays at weight 1.
    void SetLayerWeight(int layer, float weight);

    // The state playing in a layer (during a cross-fade, the one faded out) and the one a
    // cross-fade leads to (empty name when none runs).
    AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
    AnimatorStateInfo GetNextStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    std::string_view CurrentStateName(int layer = 0) const { return GetCurrentStateInfo(layer).name; }
    float NormalizedTime(int layer = 0) const { return GetCurrentStateInfo(layer).normalizedTime; }
    // Jumps to a state at the next evaluation, without a cross-fade. An unknown state is logged.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);

    // The humanoid bone of the skeleton on this object or below it.
    Transform* GetBoneTransform(HumanBone role) const;
    Skeleton* skeleton() const;

    // Every state behaviour of this animator of type T (all states, all layers).
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> v;
        ForEachBehaviour([&](StateBehaviour* b) {
            if (T* t = dynamic_cast<T*>(b)) v.push_back(t);
        });
        return v;
    }
    template <class T>
    T* GetBehaviour() const {
        auto v = GetBehaviours<T>();
        return v.empty() ? nullptr : v.front();
    }

    // One evaluation by dt seconds (the animation pass calls it; tests may call it directly).
    void Evaluate(float dt);
    // Whether the animation pass would skip this animator now (see culling above).
    bool IsCulled() const;
    // Times the animator was evaluated.
    int64_t evaluations() const { return evaluations_; }
    // Finds the animated transforms and elements again (after the hierarchy changed). The rest
    // values of targets already bound are kept.
    void Rebind();

    void OnEnable() override;
    void OnDisable() override;

    // Every enabled animator on an active object, in the order they were enabled.
    static const std::vector<Animator*>& Active();
    // The animation pass: every active animator that is not culled, once. Returns how many.
    static int EvaluateAll(float dt);

private:
    struct Runtime;
    struct Binding;
    void EnsureRuntime() const;
    void EnsureBound();
    void ForEachBehaviour(const std::function<void(StateBehaviour*)>& fn) const;
    int Param(std::string_view name, AnimatorParameterType type, bool forSet) const;
    void Unregister();

    mutable std::unique_ptr<Runtime> rt_;
    int64_t evaluations_ = 0;
    bool registered_ = false;
    mutable bool noControllerReported_ = false;
};

}  // namespace eng
