#pragma once
// State behaviours: small objects attached to states of a state machine in content, told when
// their state is entered, updated (with its normalised time) and left. Types are bound by name:
//
//   class OpenHatch : public eng::StateBehaviour {
//   public:
//       std::string hatch;
//       static void Describe(eng::Fields& f) { eng::StateBehaviour::Describe(f); f.Add("hatch", &OpenHatch::hatch); }
//       void OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
//   };
//   QV_STATE_BEHAVIOUR(OpenHatch);
//
// and content names them on a state: <behaviour type="OpenHatch" hatch="Top"/>. Every animator
// gets its own instances, one per state that lists the type. A behaviour derives from
// StateBehaviour (or another behaviour) with single inheritance.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Fields.h"

namespace eng {

class Animator;

// What a state reports to its behaviours and to readers of the state machine.
struct AnimatorStateInfo {
    std::string_view name;  // empty when there is no such state (no transition running)
    int index = -1;         // state index within its layer
    // Time in the state over its length: 0 at entry, 1 at the end of the first pass, then on
    // rising (1.5 halfway through the second pass of a looping state).
    float normalizedTime = 0;
    float length = 0;  // seconds of one pass at speed 1
    float speed = 1;
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    static void Describe(Fields&) {}

    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) {
        (void)animator, (void)state, (void)layer;
    }
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) {
        (void)animator, (void)state, (void)layer;
    }
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {
        (void)animator, (void)state, (void)layer;
    }

    // The name content uses for the type.
    const std::string& TypeName() const { return *typeName_; }

private:
    friend struct StateBehaviourType;
    const std::string* typeName_ = nullptr;
};

struct StateBehaviourType {
    std::string name;
    std::function<StateBehaviour*()> create;
    const Fields* fields = nullptr;

    // A new instance with the fields of proto (of the same type) or the type's defaults.
    std::unique_ptr<StateBehaviour> Make(const StateBehaviour* proto = nullptr) const;

    static bool Register(StateBehaviourType type);
    static const StateBehaviourType* Find(std::string_view name);
};

template <class T>
bool RegisterStateBehaviour(const char* name) {
    static const Fields fields = [] {
        Fields f;
        T::Describe(f);
        return f;
    }();
    return StateBehaviourType::Register({name, [] { return static_cast<StateBehaviour*>(new T()); }, &fields});
}

#define QV_STATE_BEHAVIOUR(T) \
    static const bool qv_behaviour_##T [[maybe_unused]] = ::eng::RegisterStateBehaviour<T>(#T)

}  // namespace eng
