/*
 * Plays state machines of animation clips on scene objects. EvaluateAll walks a snapshot of the
 * enabled animators and calls Evaluate on those that are not culled; Evaluate moves each layer
 * through its states, calls the state behaviours, blends the clips from the lowest layer up,
 * writes the results to their targets and sends the clip events last. What belongs to one
 * controller sits in a Runtime, which EnsureRuntime builds on first use and again when the
 * controller changes; Rebind must then resolve the clips' targets before sampling. Parameters are
 * held as floats whatever their type, and steer both transitions and blend weights.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace eng {

QV_COMPONENT(Animator);

namespace {

constexpr int kMaxEventPasses = 4;  // loops of one clip whose events fire in one evaluation

// Holds raw pointers: OnEnable adds one, and both OnDisable and the destructor take it out. As a
// function's static it is created on first use, so it does not depend on the order in which
// globals are initialised.
std::vector<Animator*>& Registry() {
    static std::vector<Animator*> r;
    return r;
}

// A clip's length for advancing time (a single-pose clip counts as one second).
float PassLength(const AnimationClip* c) { return c && c->length > 0 ? c->length : 1.0f; }

// One shape for every animated property, so the blend loop can add them all component by
// component. Rotations use four components, vectors up to three, and floats, flags and parameters
// only the first. The default is the identity rotation, and the vector and float setters leave the
// other components as they were.
struct Value {
    float v[4] = {0, 0, 0, 1};
    Quat q() const { return {v[0], v[1], v[2], v[3]}; }
    Vec3 vec() const { return {v[0], v[1], v[2]}; }
    void Set(const Quat& x) { v[0] = x.x, v[1] = x.y, v[2] = x.z, v[3] = x.w; }
    void Set(const Vec3& x) { v[0] = x.x, v[1] = x.y, v[2] = x.z; }
    void Set(float x) { v[0] = x; }
};

bool IsRotation(ClipProperty p) { return p == ClipProperty::LocalRotation; }
bool IsVector(ClipProperty p) {
    return p == ClipProperty::LocalPosition || p == ClipProperty::LocalScale || p == ClipProperty::AnchoredPosition ||
           p == ClipProperty::SizeDelta;
}

}  // namespace

// The place in the scene that one binding of the controller writes to. Rebind fills transform for
// the scene properties, adds rect or graphic where the property needs that component, and fills
// only parameter for a curve that drives a parameter.
struct Animator::Binding {
    ClipProperty property = ClipProperty::LocalRotation;
    Ref<Transform> transform;
    Ref<ui::RectTransform> rect;
    Ref<ui::Graphic> graphic;
    // Index into Runtime::params; -1 when the binding drives no parameter, or names one that is
    // not a float.
    int parameter = -1;
    bool resolved = false;  // a target was found (once; the rest value is kept from then on)
    // The value the target had when it was first found. Blending starts from it, and a playing
    // clip without a curve for this binding contributes it.
    Value rest;
};

// Everything an animator holds for one controller. The vectors run parallel to the controller's:
// params to its parameters, layers to its layers, and bindings, finalValues and written to its
// bindings, so one index serves both sides.
struct Animator::Runtime {
    const AnimatorController* controller = nullptr;
    // Keeps the controller alive as long as this runtime. Clips, curves and events are reached by
    // reference through it, and while it lives no new controller can have its address and pass for
    // it in EnsureRuntime.
    std::shared_ptr<AnimatorController> keep;
    std::vector<float> params;
    struct Layer {
        float weight = 1;
        // -1 until the first evaluation after a build or an enable, which then enters the default
        // state.
        int state = -1;
        // Normalised time: 1 is one full pass of the state, and it keeps counting past the end, so
        // 2.25 is a quarter into the third pass. The pair spans what this evaluation covered,
        // which is the window for events and exit times.
        float nt = 0, prevNt = 0;
        bool entering = false;  // the current state started this evaluation
        // The state being faded in, or -1 when no transition is running.
        int next = -1;
        float nextNt = 0, nextPrevNt = 0;
        bool nextEntering = false;
        // Both in seconds of dt; their ratio is the weight of the state faded in.
        float fade = 0, fadeDuration = 0;
        // A state asked for by Play, or -1; it waits here until the next evaluation.
        int pendingPlay = -1;
        float pendingNt = 0;
        // States left this evaluation (a fade that ended, then a transition at once): their
        // events up to the moment they were left still fire.
        struct Left {
            int state;
            float prevNt, nt;
            bool entering;
        };
        // Two places are enough: in one evaluation a layer can leave one state by a finished fade
        // and one more by a transition without duration.
        Left left[2];
        int leftCount = 0;
        std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours;  // per state
    };
    std::vector<Layer> layers;
    std::vector<Binding> bindings;
    // Set by Rebind; until then neither the targets nor the renderers are known.
    bool bound = false;
    std::vector<Ref<MeshRenderer>> renderers;
    Ref<Skeleton> skeleton;
    bool skeletonLooked = false;
    uint64_t version = 0;

    // Scratch of one evaluation.
    std::vector<Value> finalValues;
    // Marks the bindings that some layer blended in this evaluation; only those are written to
    // their targets.
    std::vector<uint8_t> written;
    struct Motion {
        int clip;
        float weight;
        float prevTime, time;  // unwrapped clip seconds
        bool inclusive;        // the state started now: an event at its start time fires
        int slot;              // 0 the current state, 1 the one faded in
        float inner;           // its weight within its state's blend
    };
    std::vector<Motion> motions;
    struct Callback {
        StateBehaviour* behaviour;
        int kind;  // 0 enter, 1 update, 2 exit
        int layer;
        AnimatorStateInfo info;
    };
    std::vector<Callback> callbacks;
    struct Event {
        const AnimationClip* clip;
        const ClipEvent* event;
    };
    std::vector<Event> events;
    // Active flags to change, held back until the other values are written because SetActive runs
    // foreign code.
    std::vector<std::pair<Ref<SceneObject>, bool>> activeWrites;
};

Animator::Animator() = default;
// Leaves the registry even if OnDisable did not run, as a pointer to a destroyed animator would
// otherwise stay in it.
Animator::~Animator() { Unregister(); }

const std::vector<Animator*>& Animator::Active() { return Registry(); }

void Animator::OnEnable() {
    // Guards against a second entry, which would evaluate the animator twice in one pass.
    if (!registered_) {
        Registry().push_back(this);
        registered_ = true;
    }
    // Every layer starts afresh in its default state; the parameters stay.
    if (rt_)
        for (auto& l : rt_->layers) {
            // With -1 the next Evaluate takes its default state branch and queues the enter
            // callbacks there. No exit callbacks are queued for the states dropped here, and a
            // Play still waiting is dropped too.
            l.state = -1;
            l.next = -1;
            l.pendingPlay = -1;
        }
}

void Animator::OnDisable() { Unregister(); }

// The flag makes a second call do nothing, so OnDisable followed by the destructor is fine. The
// order of the remaining animators is kept.
void Animator::Unregister() {
    if (!registered_) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered_ = false;
}

// Drops the runtime even if the same controller is set again: parameter values, current states,
// behaviours and rest values are all built anew on the next use.
void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    controller = std::move(c);
    rt_.reset();
}

// ---- runtime ----------------------------------------------------------------------------------

void Animator::EnsureRuntime() const {
    const AnimatorController* c = controller.get();
    if (rt_ && rt_->controller == c) return;
    uint64_t version = rt_ ? rt_->version + 1 : 1;
    rt_ = std::make_unique<Runtime>();
    rt_->version = version;
    rt_->controller = c;
    rt_->keep = controller;
    // Without a controller the runtime stays empty, yet it exists: callers may dereference rt_ and
    // need only test its controller.
    if (!c) return;
    for (const AnimatorParameter& p : c->parameters) rt_->params.push_back(p.value);
    rt_->layers.resize(c->layers.size());
    for (size_t l = 0; l < c->layers.size(); ++l) {
        auto& L = rt_->layers[l];
        // The lowest layer is at full weight whatever the asset says; SetLayerWeight refuses to
        // change it for the same reason.
        L.weight = l == 0 ? 1.0f : c->layers[l].weight;
        L.behaviours.resize(c->layers[l].states.size());
        // Behaviours are made anew for this runtime from their prototypes, so each animator has
        // objects of its own and can keep state in them.
        for (size_t s = 0; s < c->layers[l].states.size(); ++s)
            for (const auto& b : c->layers[l].states[s].behaviours)
                if (b.type) L.behaviours[s].push_back(b.type->Make(b.proto.get()));
    }
    rt_->bindings.resize(c->bindings.size());
    rt_->finalValues.resize(c->bindings.size());
    rt_->written.resize(c->bindings.size());
    // The component's own start values override the defaults copied from the controller above. An
    // unknown name or a value that does not parse leaves the default in place.
    for (const StartValue& sv : parameters) {
        int i = c->FindParameter(sv.name);
        if (i < 0) {
            if (c->FirstReport("param:" + sv.name))
                Log::Warning("State machine \"" + c->name + "\" has no parameter \"" + sv.name + "\"");
            continue;
        }
        float v = 0;
        int n = 0;
        bool ok = false;
        // The text must fit the parameter's type: "5" gives an Int 5.0, and "true" gives a Bool
        // 1.0, while "1" for a Bool is an error.
        switch (c->parameters[size_t(i)].type) {
            case AnimatorParameterType::Float: ok = ParseFloat(sv.value, v); break;
            case AnimatorParameterType::Int:
                ok = ParseInt(sv.value, n);
                v = float(n);
                break;
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger:
                ok = sv.value == "true" || sv.value == "false";
                v = sv.value == "true" ? 1.0f : 0.0f;
                break;
        }
        if (ok) rt_->params[size_t(i)] = v;
        else
            Log::Error("Animator on " + (object() ? PathOf(object()) : std::string("?")) + ": parameter \"" + sv.name +
                       "\": bad value \"" + sv.value + "\"");
    }
}

void Animator::ForEachBehaviour(const std::function<void(StateBehaviour*)>& fn) const {
    EnsureRuntime();
    for (auto& l : rt_->layers)
        for (auto& s : l.behaviours)
            for (auto& b : s) fn(b.get());
}

// Searches again after a Rebind and whenever the reference is empty, so a skeleton added later is
// still found; while there is none, each call repeats the search.
Skeleton* Animator::skeleton() const {
    EnsureRuntime();
    if (!rt_->skeletonLooked || !rt_->skeleton) {
        rt_->skeleton = object() ? object()->GetComponentInChildren<Skeleton>(true) : nullptr;
        rt_->skeletonLooked = true;
    }
    return rt_->skeleton.get();
}

Transform* Animator::GetBoneTransform(HumanBone role) const {
    Skeleton* s = skeleton();
    return s ? s->GetBoneTransform(role) : nullptr;
}

// Resolves the controller's binding keys to objects below this one. Evaluate does it once by
// itself; call it again when the hierarchy has changed, since targets and renderers are otherwise
// kept from the last call.
void Animator::Rebind() {
    EnsureRuntime();
    if (!rt_->controller) return;
    const AnimatorController& c = *rt_->controller;
    rt_->skeletonLooked = false;
    Skeleton* sk = skeleton();
    // Comes before the loop, which asks this skeleton for its bones.
    if (sk) sk->Rebuild();
    Transform* self = transform();
    for (size_t i = 0; i < c.bindings.size(); ++i) {
        const AnimatorBindingKey& key = c.bindings[i];
        Binding& b = rt_->bindings[i];
        b.property = key.property;
        // Cleared first, so that a target that has since vanished is not written through an old
        // reference.
        b.transform = nullptr;
        b.rect = nullptr;
        b.graphic = nullptr;
        b.parameter = -1;
        // A curve on a parameter has no scene object. Only Float parameters qualify; for another
        // type or an unknown name the index stays -1 and sampling skips the binding.
        if (key.property == ClipProperty::Parameter) {
            b.parameter = c.FindParameter(key.target.path);
            if (b.parameter >= 0 && c.parameters[size_t(b.parameter)].type != AnimatorParameterType::Float)
                b.parameter = -1;
            if (b.parameter < 0 && c.FirstReport("param-curve:" + key.target.path))
                Log::Error("State machine \"" + c.name + "\": a clip drives \"" + key.target.path +
                           "\", which is no float parameter");
            continue;
        }
        Transform* t = nullptr;
        std::string label;
        if (key.target.bone >= 0) {
            t = sk ? sk->GetBoneTransform(HumanBone(key.target.bone)) : nullptr;
            label = "bone " + EnumName(HumanBone(key.target.bone));
        } else {
            // The path "." stands for the animator's own object; others are looked up from it.
            t = key.target.path == "." ? self : self->Find(key.target.path);
            label = "\"" + key.target.path + "\"";
        }
        bool found = t != nullptr;
        // These properties live on a component and not on the transform, so an object without that
        // component counts as not found.
        if (t && (key.property == ClipProperty::AnchoredPosition || key.property == ClipProperty::SizeDelta)) {
            b.rect = t->object()->GetComponent<ui::RectTransform>();
            found = b.rect.get() != nullptr;
            label += " (a rectangle)";
        } else if (t && key.property == ClipProperty::Alpha) {
            b.graphic = t->object()->GetComponent<ui::Graphic>();
            found = b.graphic.get() != nullptr;
            label += " (a graphic)";
        }
        // The transform stays null here, and that is what makes the blend loop pass over this
        // binding.
        if (!found) {
            if (c.FirstReport("target:" + label))
                Log::Warning("State machine \"" + c.name + "\" on " + PathOf(object()) + ": no " + label +
                             " to animate");
            continue;
        }
        b.transform = t;
        // Only the first success takes the rest value. By a later Rebind the target may hold an
        // animated value, which would then wrongly become the rest.
        if (!b.resolved) {
            b.resolved = true;
            switch (key.property) {
                case ClipProperty::LocalRotation: b.rest.Set(t->localRotation()); break;
                case ClipProperty::LocalPosition: b.rest.Set(t->localPosition()); break;
                case ClipProperty::LocalScale: b.rest.Set(t->localScale()); break;
                case ClipProperty::Active: b.rest.Set(t->object()->activeSelf() ? 1.0f : 0.0f); break;
                case ClipProperty::AnchoredPosition: b.rest.Set(Vec3::From(b.rect->anchoredPosition())); break;
                case ClipProperty::SizeDelta: b.rest.Set(Vec3::From(b.rect->sizeDelta())); break;
                case ClipProperty::Alpha: b.rest.Set(b.graphic->color.a); break;
                case ClipProperty::Parameter: break;
            }
        }
    }
    // Kept for IsCulled; renderers added below the object later count only after another Rebind.
    rt_->renderers.clear();
    if (object())
        for (MeshRenderer* r : object()->GetComponentsInChildren<MeshRenderer>(true)) rt_->renderers.push_back(r);
    rt_->bound = true;
}

void Animator::EnsureBound() {
    EnsureRuntime();
    if (!rt_->bound) Rebind();
}

// ---- parameters -------------------------------------------------------------------------------

int Animator::Param(std::string_view name, AnimatorParameterType type, bool forSet) const {
    EnsureRuntime();
    const AnimatorController* c = rt_->controller;
    if (!c) {
        // The assignment inside the condition sets the flag, so the warning comes once for this
        // animator and not in each frame.
        if (!noControllerReported_ && (noControllerReported_ = true))
            Log::Warning("Animator on " + (object() ? PathOf(object()) : std::string("?")) + " has no state machine");
        return -1;
    }
    int i = c->FindParameter(name);
    if (i < 0) {
        if (c->FirstReport("param:" + std::string(name)))
            Log::Warning("State machine \"" + c->name + "\" has no parameter \"" + std::string(name) + "\"");
        return -1;
    }
    AnimatorParameterType t = c->parameters[size_t(i)].type;
    bool flagT = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    bool flagP = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    bool ok = forSet ? t == type : flagT == flagP;
    if (!ok) {
        if (c->FirstReport("kind:" + std::string(name)))
            Log::Warning("State machine \"" + c->name + "\": parameter \"" + std::string(name) + "\" is of another kind");
        return -1;
    }
    return i;
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = Param(name, AnimatorParameterType::Bool, true);
    if (i >= 0) rt_->params[size_t(i)] = value ? 1.0f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    int i = Param(name, AnimatorParameterType::Int, true);
    // Stored as a float: whole numbers up to 16777216 come back from GetInteger unchanged.
    if (i >= 0) rt_->params[size_t(i)] = float(value);
}
void Animator::SetFloat(std::string_view name, float value) {
    int i = Param(name, AnimatorParameterType::Float, true);
    // Infinities and NaN are ignored and the old value stays, as they would spoil blend weights
    // and comparisons.
    if (i >= 0 && std::isfinite(value)) rt_->params[size_t(i)] = value;
}
// Stays set until a transition that has it as a condition fires, or until ResetTrigger.
void Animator::SetTrigger(std::string_view name) {
    int i = Param(name, AnimatorParameterType::Trigger, true);
    if (i >= 0) rt_->params[size_t(i)] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
    int i = Param(name, AnimatorParameterType::Trigger, true);
    if (i >= 0) rt_->params[size_t(i)] = 0;
}
bool Animator::GetBool(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Bool, false);
    return i >= 0 && rt_->params[size_t(i)] != 0;
}
int Animator::GetInteger(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Int, false);
    // Rounds to the nearest whole number, so a Float of 2.6 reads as 3.
    return i >= 0 ? int(std::lround(rt_->params[size_t(i)])) : 0;
}
float Animator::GetFloat(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Float, false);
    return i >= 0 ? rt_->params[size_t(i)] : 0.0f;
}
bool Animator::HasParameter(std::string_view name) const {
    EnsureRuntime();
    return rt_->controller && rt_->controller->FindParameter(name) >= 0;
}

// ---- layers and states ------------------------------------------------------------------------

int Animator::layerCount() const {
    EnsureRuntime();
    return int(rt_->layers.size());
}
int Animator::GetLayerIndex(std::string_view name) const {
    EnsureRuntime();
    return rt_->controller ? rt_->controller->FindLayer(name) : -1;
}
float Animator::GetLayerWeight(int layer) const {
    EnsureRuntime();
    return layer >= 0 && layer < int(rt_->layers.size()) ? rt_->layers[size_t(layer)].weight : 0.0f;
}
void Animator::SetLayerWeight(int layer, float weight) {
    EnsureRuntime();
    // Layer 0 is left out because the blend treats it as full weight; other weights are clamped to
    // 0..1.
    if (layer > 0 && layer < int(rt_->layers.size()) && std::isfinite(weight))
        rt_->layers[size_t(layer)].weight = Clamp01(weight);
}

namespace {

// Weights of a state's motions (a 1D blend by its parameter, or its one clip).
void MotionWeights(const AnimatorState& s, const std::vector<float>& params, float* w) {
    size_t n = s.motions.size();
    for (size_t i = 0; i < n; ++i) w[i] = 0;
    if (n == 0) return;
    if (n == 1 || s.blendParameter < 0) {
        w[0] = 1;
        return;
    }
    // The thresholds must rise from front to back, and outside their range the end motion plays
    // alone. With thresholds 0, 2 and 6 and a parameter of 3, the pair 2 and 6 is found, f is
    // (3-2)/(6-2) = 0.25, and the weights become 0, 0.75 and 0.25.
    float p = params[size_t(s.blendParameter)];
    if (p <= s.motions.front().threshold) {
        w[0] = 1;
        return;
    }
    if (p >= s.motions.back().threshold) {
        w[n - 1] = 1;
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        float a = s.motions[i].threshold, b = s.motions[i + 1].threshold;
        if (p >= a && p <= b) {
            // The test keeps two equal thresholds from dividing by zero.
            float f = b > a ? (p - a) / (b - a) : 1.0f;
            w[i] = 1 - f;
            w[i + 1] = f;
            return;
        }
    }
}

constexpr size_t kMaxMotions = 16;

// Seconds of one pass of a state (a blend weighs its clips' lengths).
float StateLength(const AnimatorController& c, const AnimatorState& s, const std::vector<float>& params) {
    if (s.motions.empty()) return 1.0f;
    float w[kMaxMotions];
    size_t n = std::min(s.motions.size(), kMaxMotions);
    MotionWeights(s, params, w);
    float len = 0;
    // With weights 0.75 and 0.25 on clips of 1 and 2 seconds a pass takes 1.25 seconds. If no
    // weighted motion has a clip, the sum stays 0 and the pass counts as one second, so callers
    // can divide by the result.
    for (size_t i = 0; i < n; ++i)
        if (w[i] > 0 && s.motions[i].clip >= 0) len += w[i] * PassLength(c.clips[size_t(s.motions[i].clip)].get());
    return len > 0 ? len : 1.0f;
}

// One looping clip is enough for the whole state to count as looping, whatever its blend weight.
bool StateLoops(const AnimatorController& c, const AnimatorState& s) {
    for (const AnimatorMotion& m : s.motions)
        if (m.clip >= 0 && c.clips[size_t(m.clip)]->loops()) return true;
    return false;
}

}  // namespace

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    EnsureRuntime();
    AnimatorStateInfo info;
    if (!rt_->controller || layer < 0 || layer >= int(rt_->layers.size())) return info;
    const auto& L = rt_->layers[size_t(layer)];
    const AnimatorLayer& def = rt_->controller->layers[size_t(layer)];
    // Before the first evaluation, or right after an enable, there is no state yet; the default
    // one is reported at time 0, since that is what the next Evaluate enters. During a fade this
    // is the state being left.
    int s = L.state >= 0 ? L.state : def.defaultState;
    const AnimatorState& st = def.states[size_t(s)];
    info.name = st.name;
    info.index = s;
    info.normalizedTime = L.state >= 0 ? L.nt : 0;
    info.length = StateLength(*rt_->controller, st, rt_->params);
    info.speed = st.speed;
    info.loop = StateLoops(*rt_->controller, st);
    return info;
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    EnsureRuntime();
    AnimatorStateInfo info;
    if (!rt_->controller || layer < 0 || layer >= int(rt_->layers.size())) return info;
    const auto& L = rt_->layers[size_t(layer)];
    if (L.next < 0) return info;
    const AnimatorState& st = rt_->controller->layers[size_t(layer)].states[size_t(L.next)];
    info.name = st.name;
    info.index = L.next;
    info.normalizedTime = L.nextNt;
    info.length = StateLength(*rt_->controller, st, rt_->params);
    info.speed = st.speed;
    info.loop = StateLoops(*rt_->controller, st);
    return info;
}

bool Animator::IsInTransition(int layer) const {
    EnsureRuntime();
    return layer >= 0 && layer < int(rt_->layers.size()) && rt_->layers[size_t(layer)].next >= 0;
}

// Only notes the request; the next Evaluate jumps there without a fade. A later call before that
// replaces it, while an unknown name or a bad layer leaves an earlier request standing.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    EnsureRuntime();
    if (!rt_->controller || layer < 0 || layer >= int(rt_->layers.size())) return;
    int s = rt_->controller->layers[size_t(layer)].FindState(state);
    if (s < 0) {
        if (rt_->controller->FirstReport("state:" + std::string(state)))
            Log::Warning("State machine \"" + rt_->controller->name + "\" has no state \"" + std::string(state) + "\"");
        return;
    }
    auto& L = rt_->layers[size_t(layer)];
    L.pendingPlay = s;
    L.pendingNt = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f;
}

// ---- evaluation -------------------------------------------------------------------------------

bool Animator::IsCulled() const {
    if (cullingMode == AnimatorCullingMode::AlwaysAnimate) return false;
    // Nothing was rendered last frame: there is no telling what is seen.
    if (MeshRenderer::lastRenderFrame_ + 1 < Time::Frame() || MeshRenderer::lastRenderFrame_ <= 0) return false;
    EnsureRuntime();
    // Before the first Rebind the renderer list is empty, so one evaluation must happen first.
    if (!rt_->bound) return false;
    bool any = false;
    for (const auto& r : rt_->renderers)
        if (MeshRenderer* m = r.get()) {
            any = true;
            if (m->isVisible()) return false;
        }
    // With no renderers left there is nothing to judge by, so an animator that moves only
    // interface elements is not culled.
    return any;
}

namespace {

// Int and flag parameters are compared as floats too; Equals is an exact comparison with no
// tolerance.
bool ConditionHolds(const AnimatorCondition& c, const std::vector<float>& params) {
    float v = params[size_t(c.parameter)];
    switch (c.mode) {
        case ConditionMode::If: return v != 0;
        case ConditionMode::IfNot: return v == 0;
        case ConditionMode::Greater: return v > c.threshold;
        case ConditionMode::Less: return v < c.threshold;
        case ConditionMode::Equals: return v == c.threshold;
        case ConditionMode::NotEqual: return v != c.threshold;
    }
    return false;
}

// Exit time reached this evaluation: below 1 in every pass, else once normalised time passes it.
bool ExitTimeReached(const AnimatorTransition& t, float prevNt, float nt) {
    if (!t.hasExitTime) return true;
    // An exit time of 1 or more counts whole passes: 2.5 is met halfway through the third pass and
    // stays met from then on.
    if (t.exitTime >= 1) return nt >= t.exitTime;
    // Below 1 it holds for the rest of the pass, not just at the crossing. With 0.75, a step from
    // 0.70 to 0.80 meets it by the fraction; a step from 0.60 to 1.10 has fraction 0.10 but began
    // a new pass, so it must have gone by 0.75.
    float frac = nt - std::floor(nt);
    return frac >= t.exitTime || std::floor(nt) > std::floor(prevNt);
}

}  // namespace

// Order matters: states move first, behaviours may then change parameters, sampling uses those,
// and code of other components runs only after the pose is written. A bad or negative dt counts as
// 0, which still applies the current pose.
void Animator::Evaluate(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    EnsureBound();
    Runtime& rt = *rt_;
    if (!rt.controller) return;
    const AnimatorController& c = *rt.controller;
    ++evaluations_;
    rt.callbacks.clear();
    rt.events.clear();
    rt.activeWrites.clear();
    // May be negative when speed is; states then run backwards.
    float advance = dt * (std::isfinite(speed) ? speed : 1.0f);

    auto info = [&](int layer, int state, float nt) {
        const AnimatorState& st = c.layers[size_t(layer)].states[size_t(state)];
        AnimatorStateInfo i;
        i.name = st.name;
        i.index = state;
        i.normalizedTime = nt;
        i.length = StateLength(c, st, rt.params);
        i.speed = st.speed;
        i.loop = StateLoops(c, st);
        return i;
    };
    // Callbacks are collected while the layers move and delivered afterwards, so no behaviour runs
    // in the middle of the layer loop. The state info is taken now and shows the time at this
    // moment. Kinds are 0 enter, 1 update, 2 exit.
    auto queue = [&](int layer, int state, float nt, int kind) {
        for (auto& b : rt.layers[size_t(layer)].behaviours[size_t(state)])
            rt.callbacks.push_back({b.get(), kind, layer, info(layer, state, nt)});
    };
    // Turns seconds into passes: with dt 0.1, animator speed 2, state speed 1 and a length of 0.5
    // seconds, normalised time grows by 0.4. The clips of a blend share this time, so clips of
    // different length stay in step.
    auto step = [&](int layer, int state, float nt) {
        const AnimatorState& st = c.layers[size_t(layer)].states[size_t(state)];
        return nt + advance * st.speed / StateLength(c, st, rt.params);
    };

    // 1. Move each layer through its states.
    for (size_t l = 0; l < rt.layers.size(); ++l) {
        auto& L = rt.layers[l];
        const AnimatorLayer& def = c.layers[l];
        int li = int(l);
        L.entering = L.nextEntering = false;
        L.leftCount = 0;
        auto leave = [&L](int state, float prevNt, float nt, bool entering) {
            if (L.leftCount < 2) L.left[L.leftCount++] = {state, prevNt, nt, entering};
        };
        // Play wins over any running fade: both states of the fade get their exit callback, and
        // the new one starts at the requested time without advancing in this evaluation.
        if (L.pendingPlay >= 0) {
            if (L.next >= 0) queue(li, L.next, L.nextNt, 2);
            if (L.state >= 0) queue(li, L.state, L.nt, 2);
            L.state = L.pendingPlay;
            L.nt = L.prevNt = L.pendingNt;
            L.next = -1;
            L.pendingPlay = -1;
            L.entering = true;
            queue(li, L.state, L.nt, 0);
        } else if (L.state < 0) {
            L.state = def.defaultState;
            L.nt = L.prevNt = 0;
            L.next = -1;
            L.entering = true;
            queue(li, L.state, L.nt, 0);
        } else {
            L.prevNt = L.nt;
            L.nt = step(li, L.state, L.nt);
            if (L.next >= 0) {
                L.nextPrevNt = L.nextNt;
                L.nextNt = step(li, L.next, L.nextNt);
                // Fades run on dt and not on the scaled advance, so a paused or sped up animator
                // still fades in the duration given.
                L.fade += dt;
            }
        }
        // The faded in state takes over with its own time window, so its events neither repeat nor
        // get lost. With duration 0.25 and dt 0.1 the weight goes 0, 0.4, 0.8, and the next step
        // ends the fade.
        if (L.next >= 0 && L.fade >= L.fadeDuration) {
            queue(li, L.state, L.nt, 2);
            leave(L.state, L.prevNt, L.nt, L.entering);
            L.state = L.next;
            L.nt = L.nextNt;
            L.prevNt = L.nextPrevNt;
            L.entering = L.nextEntering;
            L.next = -1;
        }
        // No transition is looked for during a fade, so only Play can interrupt one, and none in
        // the evaluation that entered a state by Play or by default. Right after a fade has ended
        // the new state is checked at once.
        if (L.next < 0 && !L.entering) {
            const AnimatorTransition* fired = nullptr;
            // Transitions from any state come before the state's own; in both lists the first that
            // holds wins, so their order is their priority.
            for (const AnimatorTransition& t : def.anyState) {
                if (t.to == L.state && !t.canTransitionToSelf) continue;
                bool ok = ExitTimeReached(t, L.prevNt, L.nt);
                for (const AnimatorCondition& cd : t.conditions) ok = ok && ConditionHolds(cd, rt.params);
                if (ok) {
                    fired = &t;
                    break;
                }
            }
            if (!fired)
                for (const AnimatorTransition& t : def.states[size_t(L.state)].transitions) {
                    bool ok = ExitTimeReached(t, L.prevNt, L.nt);
                    for (const AnimatorCondition& cd : t.conditions) ok = ok && ConditionHolds(cd, rt.params);
                    if (ok) {
                        fired = &t;
                        break;
                    }
                }
            if (fired) {
                // Only the triggers of the transition that fired are used up. This happens at
                // once, so a higher layer waiting for the same trigger no longer sees it in this
                // evaluation.
                for (const AnimatorCondition& cd : fired->conditions)
                    if (c.parameters[size_t(cd.parameter)].type == AnimatorParameterType::Trigger)
                        rt.params[size_t(cd.parameter)] = 0;
                // The new state's enter is queued ahead of the old one's exit. With a fade the
                // exit comes only when the fade ends, and both states get updates until then.
                queue(li, fired->to, fired->offset, 0);
                if (fired->duration <= 0) {
                    queue(li, L.state, L.nt, 2);
                    leave(L.state, L.prevNt, L.nt, L.entering);
                    L.state = fired->to;
                    L.nt = L.prevNt = fired->offset;
                    L.entering = true;
                } else {
                    L.next = fired->to;
                    // Starts at the offset with weight 0; time and fade begin to move in the next
                    // evaluation.
                    L.nextNt = L.nextPrevNt = fired->offset;
                    L.nextEntering = true;
                    L.fade = 0;
                    L.fadeDuration = fired->duration;
                }
            }
        }
        queue(li, L.state, L.nt, 1);
        if (L.next >= 0) queue(li, L.next, L.nextNt, 1);
    }

    // 2. Tell the behaviours (they may change parameters, play states or disable the animator).
    if (!rt.callbacks.empty()) {
        Ref<Animator> self(this);
        uint64_t version = rt.version;
        // Walks a local list, because a behaviour could cause this animator to be evaluated again,
        // and that clears rt.callbacks.
        auto calls = std::move(rt.callbacks);
        rt.callbacks.clear();
        for (auto& cb : calls) {
            try {
                if (cb.kind == 0) cb.behaviour->OnStateEnter(*this, cb.info, cb.layer);
                else if (cb.kind == 1) cb.behaviour->OnStateUpdate(*this, cb.info, cb.layer);
                else cb.behaviour->OnStateExit(*this, cb.info, cb.layer);
            } catch (...) {
                Log::Error(cb.behaviour->TypeName() + " on state \"" + std::string(cb.info.name) + "\" of " +
                           PathOf(object()) + ": " + Log::CurrentExceptionText());
            }
            if (!self.get() || !rt_ || rt_->version != version) return;  // the state machine was replaced
        }
        // Gives the vector back and empties it, so its memory is reused by the next evaluation.
        rt.callbacks = std::move(calls);
        rt.callbacks.clear();
        // A behaviour may have disabled the animator; then nothing is sampled, written or fired.
        if (!IsActiveAndEnabled()) return;
    }

    // 3. Sample the states and blend the layers.
    const size_t nb = c.bindings.size();
    std::fill(rt.written.begin(), rt.written.end(), uint8_t(0));
    // The blend starts from the rest values, or from the current value for a parameter, and never
    // from last frame's result: a binding that a clip no longer drives returns to rest instead of
    // freezing.
    for (size_t b = 0; b < nb; ++b) {
        const Binding& bd = rt.bindings[b];
        if (bd.property == ClipProperty::Parameter) rt.finalValues[b].Set(bd.parameter >= 0 ? rt.params[size_t(bd.parameter)] : 0.0f);
        else rt.finalValues[b] = bd.rest;
    }
    for (size_t l = 0; l < rt.layers.size(); ++l) {
        auto& L = rt.layers[l];
        float lw = l == 0 ? 1.0f : L.weight;
        bool wantEvents = true;
        rt.motions.clear();
        // A state faded in at weight 0 still counts for its events.
        auto addState = [&](int slot, int state, float prevNt, float nt, float weight, bool inclusive) {
            const AnimatorState& st = c.layers[l].states[size_t(state)];
            float w[kMaxMotions];
            MotionWeights(st, rt.params, w);
            for (size_t i = 0; i < std::min(st.motions.size(), kMaxMotions); ++i) {
                int ci = st.motions[i].clip;
                if (ci < 0 || w[i] <= 0) continue;
                // Uses the clip's real length and not PassLength, so a single-pose clip stays at
                // time 0.
                float len = c.clips[size_t(ci)]->length;
                rt.motions.push_back({ci, weight * w[i], prevNt * len, nt * len, inclusive, slot, w[i]});
            }
        };
        // Weight of the state faded in; the current one gets the remainder.
        float fw = L.next >= 0 && L.fadeDuration > 0 ? Clamp01(L.fade / L.fadeDuration) : 0.0f;
        addState(0, L.state, L.prevNt, L.nt, 1 - fw, L.entering);
        if (L.next >= 0) addState(1, L.next, L.nextPrevNt, L.nextNt, fw, L.nextEntering);
        // States already left come with weight 0 and slots of their own: they add nothing to the
        // pose, only their events.
        for (int k = 0; k < L.leftCount; ++k) addState(2 + k, L.left[k].state, L.left[k].prevNt, L.left[k].nt, 0, L.left[k].entering);

        if (lw > 0) {
            for (int b : c.layerBindings[l]) {
                Binding& bd = rt.bindings[size_t(b)];
                // Rebind found no target for this binding.
                if (!bd.transform && bd.parameter < 0) continue;
                Value& out = rt.finalValues[size_t(b)];
                float used = 0;
                Value acc;
                acc.v[0] = acc.v[1] = acc.v[2] = acc.v[3] = 0;
                bool rot = IsRotation(bd.property);
                // What the layers below have produced so far; it serves as the reference for
                // signs, the fallback and the base for the layer weight.
                Quat lower = out.q();
                for (const auto& m : rt.motions) {
                    if (m.weight <= 0) continue;
                    const AnimationClip& clip = *c.clips[size_t(m.clip)];
                    int k = c.clipCurves[size_t(m.clip)][size_t(b)];
                    float t = clip.WrapTime(m.time);
                    Value v;
                    // A clip without a curve here still takes its share. Fading halfway from a
                    // clip without an alpha curve, at rest alpha 1, to one that holds 0 gives 0.5
                    // and not a jump.
                    if (k < 0) v = bd.property == ClipProperty::Parameter ? out : bd.rest;
                    else {
                        const ClipCurve& cv = clip.curves[size_t(k)];
                        if (rot) v.Set(cv.SampleRotation(t));
                        else if (IsVector(bd.property)) v.Set(cv.SampleVector(t));
                        else if (bd.property == ClipProperty::Active) v.Set(cv.SampleFlag(t) ? 1.0f : 0.0f);
                        else v.Set(cv.SampleFloat(t));
                    }
                    // A quaternion and its negative are the same rotation. Bringing them all to
                    // the side of the lower value keeps the weighted sum from cancelling out.
                    if (rot && Quat::Dot(v.q(), lower) < 0)
                        for (float& x : v.v) x = -x;
                    for (int i = 0; i < 4; ++i) acc.v[i] += m.weight * v.v[i];
                    used += m.weight;
                }
                if (used <= 0) continue;  // only empty states play here: the layers below show
                // The share of states without a clip goes to the layers below. With 10 from below
                // and a clip value of 20 faded in to 0.3, acc is 0.3*20 + 0.7*10 = 13; a layer
                // weight of 0.5 then gives 11.5.
                float pass = std::max(0.0f, 1 - used);
                for (int i = 0; i < 4; ++i) acc.v[i] += pass * out.v[i];
                if (rot) {
                    Quat q = acc.q();
                    // A weighted sum of quaternions is not of unit length, so it is normalised;
                    // one close to zero has no direction and the lower rotation is kept.
                    q = Quat::Dot(q, q) > 1e-12f ? q.Normalized() : lower;
                    out.Set(lw >= 1 ? q : Quat::Lerp(lower, q, lw));
                } else {
                    for (int i = 0; i < 3; ++i) out.v[i] += (acc.v[i] - out.v[i]) * lw;
                }
                rt.written[size_t(b)] = 1;
            }
        } else {
            // A layer at weight 0 still moves through its states and calls its behaviours, but its
            // clips fire no events.
            wantEvents = false;
        }

        // Events of the clips that play (a blend fires those of its strongest clip only).
        if (!wantEvents) continue;
        for (size_t mi = 0; mi < rt.motions.size(); ++mi) {
            const auto& m = rt.motions[mi];
            bool strongest = true;
            for (size_t oi = 0; oi < rt.motions.size(); ++oi) {
                const auto& o = rt.motions[oi];
                // Compares only within one slot, so both states of a fade may fire. It uses the
                // blend's inner weight, since the faded one can be 0, and on a tie the earlier
                // motion wins, so exactly one is chosen.
                if (oi != mi && o.slot == m.slot && (o.inner > m.inner || (o.inner == m.inner && oi < mi))) {
                    strongest = false;  // a sibling in the same blend outweighs it
                    break;
                }
            }
            const AnimationClip& clip = *c.clips[size_t(m.clip)];
            // Nothing fires while time runs backwards.
            if (!strongest || clip.events.empty() || m.time < m.prevTime) continue;
            float len = clip.length;
            if (!clip.loops() || len <= 0) {
                // The window excludes its start and includes its end, so an event on the border of
                // two evaluations fires once. A state just entered includes the start as well, or
                // an event at time 0 would never fire. Past the end of the clip no event matches
                // any more.
                for (const ClipEvent& e : clip.events)
                    if ((e.time > m.prevTime || (m.inclusive && e.time >= m.prevTime)) && e.time <= m.time)
                        rt.events.push_back({&clip, &e});
                continue;
            }
            int first = int(std::floor(m.prevTime / len)), last = int(std::floor(m.time / len));
            // After a long step only the latest passes count: with last at 10 it begins at 7.
            first = std::max(first, last - kMaxEventPasses + 1);
            for (int pass = first; pass <= last; ++pass)
                for (const ClipEvent& e : clip.events) {
                    // The event's time in unwrapped seconds. For a 2 second clip going from 1.8 to
                    // 2.3, an event at 0.1 gives 0.1 in pass 0, which is outside, and 2.1 in pass
                    // 1, which fires.
                    float u = float(pass) * len + e.time;
                    if ((u > m.prevTime || (m.inclusive && u >= m.prevTime)) && u <= m.time) rt.events.push_back({&clip, &e});
                }
        }
    }

    // 4. Write the values.
    for (size_t b = 0; b < nb; ++b) {
        // Bindings that no layer blended keep the value the scene has, so other code can drive
        // them.
        if (!rt.written[b]) continue;
        Binding& bd = rt.bindings[b];
        const Value& v = rt.finalValues[b];
        switch (bd.property) {
            case ClipProperty::LocalRotation:
                if (Transform* t = bd.transform.get()) t->SetLocalRotation(v.q());
                break;
            case ClipProperty::LocalPosition:
                if (Transform* t = bd.transform.get()) t->SetLocalPosition(v.vec());
                break;
            case ClipProperty::LocalScale:
                if (Transform* t = bd.transform.get()) t->SetLocalScale(v.vec());
                break;
            case ClipProperty::AnchoredPosition:
                if (ui::RectTransform* r = bd.rect.get()) r->SetAnchoredPosition({v.v[0], v.v[1]});
                break;
            case ClipProperty::SizeDelta:
                if (ui::RectTransform* r = bd.rect.get()) r->SetSizeDelta({v.v[0], v.v[1]});
                break;
            case ClipProperty::Alpha:
                if (ui::Graphic* g = bd.graphic.get()) g->color.a = Clamp01(v.v[0]);
                break;
            case ClipProperty::Active:
                if (Transform* t = bd.transform.get()) {
                    // Flags blend as numbers, so during a fade between on and off the object
                    // switches once, at half weight. Only real changes are queued.
                    bool on = v.v[0] >= 0.5f;
                    if (t->object()->activeSelf() != on) rt.activeWrites.push_back({t->object(), on});
                }
                break;
            case ClipProperty::Parameter:
                // Conditions and blend weights use this value from the next evaluation on. It
                // replaces what SetFloat stored as long as the curve plays.
                if (bd.parameter >= 0) rt.params[size_t(bd.parameter)] = v.v[0];
                break;
        }
    }

    // 5. Active flags and events last: they run other components' code.
    if (rt.activeWrites.empty() && rt.events.empty()) return;
    Ref<Animator> self(this);
    // Moved into locals, because the code called below may evaluate this animator again or destroy
    // it, and either would pull the lists from under the loops.
    auto writes = std::move(rt.activeWrites);
    auto events = std::move(rt.events);
    for (auto& [o, on] : writes)
        if (SceneObject* so = o.get()) so->SetActive(on);
    for (const auto& ev : events) {
        // Checked before each event, as an earlier receiver may have destroyed the animator or its
        // object.
        if (!self.get() || !object()) return;
        bool heard = false;
        try {
            heard = object()->SendCall(ev.event->function, ev.event->arg);
        } catch (...) {
            Log::Error("Animation event \"" + ev.event->function + "\" on " + PathOf(object()) + ": " + Log::CurrentExceptionText());
            // A receiver that threw does exist, so the warning about a missing one is held back;
            // the remaining events still go out.
            heard = true;
        }
        if (!heard && ev.clip->FirstReport("event:" + ev.event->function))
            Log::Warning("Animation event \"" + ev.event->function + "\" of clip \"" + ev.clip->name + "\" has no receiver on " +
                         PathOf(object()));
    }
    if (self.get() && rt_ && &rt == rt_.get()) {
        writes.clear();
        events.clear();
        rt.activeWrites = std::move(writes);
        rt.events = std::move(events);
    }
}

// Returns the number evaluated; disabled, template and culled animators are not counted.
int Animator::EvaluateAll(float dt) {
    int n = 0;
    static std::vector<Ref<Animator>> snapshot;
    std::vector<Ref<Animator>> list;
    list.swap(snapshot);  // re-entrant calls get a fresh list
    // Works on a copy, since callbacks may enable or disable animators and so change the registry.
    // One enabled during the pass waits for the next, and one destroyed meanwhile reads as null.
    list.assign(Registry().begin(), Registry().end());
    for (const Ref<Animator>& r : list) {
        Animator* a = r.get();
        if (!a || !a->IsActiveAndEnabled() || a->object()->IsTemplate()) continue;
        if (a->IsCulled()) continue;
        a->Evaluate(dt);
        ++n;
    }
    // Hands the emptied list back, so its memory is kept for the next pass.
    list.clear();
    snapshot.swap(list);
    return n;
}

}  // namespace eng
