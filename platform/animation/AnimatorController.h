#pragma once
// State machines as content (content/animators/<Name>.xml), shared by every animator that plays
// them:
//
//   <animator>
//     <parameters>
//       <bool name="jump"/> <int name="RagDoll_Up"/> <float name="up" value="0"/> <trigger name="hit"/>
//     </parameters>
//     <layer name="Base" default="Move">
//       <state name="Move" blend="up">                  a 1D blend of clips by a float parameter
//         <clip name="Idle" threshold="0"/> <clip name="Walk" threshold="1.1"/>
//         <transition to="Jump" duration="0.1"> <if param="jump"/> </transition>
//       </state>
//       <state name="Jump" clip="JumpStart" speed="1.2">
//         <behaviour type="PlayJumpSound" volume="0.5"/>
//         <transition to="Move" exitTime="1" duration="0.2"/>
//       </state>
//       <any>                                            transitions from every state
//         <transition to="Fall" duration="0.2"> <if param="FlyDown"/> </transition>
//       </any>
//     </layer>
//     <layer name="Arms" weight="1" mask="LeftUpperArm;LeftLowerArm"> ... </layer>
//   </animator>
//
// Conditions: <if param=/> and <ifNot param=/> on bools and triggers; <greater>, <less>,
// <equals>, <notEqual> with value= on floats and ints. A transition fires when every condition
// holds and, with exitTime, once the state's normalised time has reached it (below 1: in every
// pass). duration is the cross-fade in seconds; offset the normalised time the next state starts
// at. A trigger is consumed by the transition it fires. Any-state transitions are checked first
// and never lead to the state already playing unless canTransitionToSelf is set. No transition is
// checked while a cross-fade runs.
//
// Layer 0 is the base; each further layer blends over the ones below it by its weight, on the
// bones and targets its clips animate (limited to its mask when it has one: bone roles or paths).
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/StateBehaviour.h"

namespace eng {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float value = 0;  // the start value (ints and bools as 0 / 1 ...)
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;  // seconds
    float offset = 0;    // normalised start time of the next state
    bool canTransitionToSelf = false;
};

struct AnimatorMotion {
    int clip = -1;  // index into the controller's clips
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    std::vector<AnimatorMotion> motions;  // one clip, or the children of a blend
    int blendParameter = -1;              // a float parameter for a 1D blend
    float speed = 1;
    std::vector<AnimatorTransition> transitions;
    struct Behaviour {
        const StateBehaviourType* type = nullptr;
        std::unique_ptr<StateBehaviour> proto;
    };
    std::vector<Behaviour> behaviours;
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;
    std::vector<ClipTarget> mask;  // empty: everything the layer's clips animate
    int FindState(std::string_view n) const;
};

// One animated value of the controller: a target and a property, shared by every clip that
// animates it.
struct AnimatorBindingKey {
    ClipTarget target;
    ClipProperty property = ClipProperty::LocalRotation;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<std::shared_ptr<AnimationClip>> clips;

    // Derived at load: every animated value, each clip's curve for each of them (-1 when the
    // clip leaves it alone), and the values each layer writes.
    std::vector<AnimatorBindingKey> bindings;
    std::vector<std::vector<int>> clipCurves;     // [clip][binding] -> curve index or -1
    std::vector<std::vector<int>> layerBindings;  // [layer] -> bindings it writes, rising

    int FindParameter(std::string_view n) const;
    int FindLayer(std::string_view n) const;

    // Reads a state machine; clips are found with findClip (by name). Bad parts are reported in
    // *errors and left out. Null only when the text is no state machine at all.
    using ClipSource = std::function<std::shared_ptr<AnimationClip>(std::string_view name, std::string* error)>;
    static std::shared_ptr<AnimatorController> FromXml(std::string_view xml, std::string_view name,
                                                       std::vector<std::string>* errors, const ClipSource& findClip);
    // content/animators/<name>.xml with clips from content/animations (the asset loader).
    static std::shared_ptr<AnimatorController> Load(std::string_view name, std::string* error);

    // Fills the derived tables from parameters, layers and clips (FromXml calls it).
    void Finish();

    // True the first time a key is reported (unknown parameters, missing targets): content
    // faults are logged once per state machine, not once per frame and character.
    bool FirstReport(const std::string& key) const { return reported_.insert(key).second; }

private:
    mutable std::set<std::string> reported_;
};

}  // namespace eng
