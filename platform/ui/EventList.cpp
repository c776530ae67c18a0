/*
 * Stores calls with their arguments as text and sends them to their targets on demand. AddCall
 * turns a typed argument into a type tag and a string, the same form that content fills in, and
 * Invoke has Argument turn it back just before each send. Both sources therefore take one path.
 */
#include "platform/ui/EventList.h"

#include "platform/core/FloatText.h"
#include "platform/core/Log.h"

namespace eng::ui {

// Text that does not parse gives an empty argument, not zero or false. Bool spellings are matched
// exactly, so "TRUE" gives an empty argument too.
CallArg EventCall::Argument() const {
    switch (argType) {
        case CallArgType::None: return {};
        case CallArgType::Bool:
            if (arg == "true" || arg == "True" || arg == "1") return true;
            if (arg == "false" || arg == "False" || arg == "0") return false;
            return {};
        case CallArgType::Int: {
            int v;
            return ParseInt(arg, v) ? CallArg(v) : CallArg();
        }
        case CallArgType::Float: {
            float v;
            return ParseFloat(arg, v) ? CallArg(v) : CallArg();
        }
        case CallArgType::String: return arg;
    }
    return {};
}

void EventList::AddCall(SceneObject* target, std::string call, CallArg arg) {
    EventCall c;
    c.target = target;
    c.call = std::move(call);
    // An argument holding none of these four types matches no branch, which leaves argType at None
    // and arg empty.
    std::visit(
        [&c](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                c.argType = CallArgType::Bool;
                c.arg = v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, int>) {
                c.argType = CallArgType::Int;
                c.arg = FormatInt(v);
            } else if constexpr (std::is_same_v<V, float>) {
                c.argType = CallArgType::Float;
                c.arg = FormatFloat(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                c.argType = CallArgType::String;
                c.arg = v;
            }
        },
        arg);
    calls.push_back(std::move(c));
}

int EventList::Invoke() const {
    int reached = 0;
    // A call may change the list's owner (or the list): work on a copy.
    std::vector<EventCall> copy = calls;
    for (const EventCall& c : copy) {
        SceneObject* o = c.target.get();
        // Checked for each call, since an earlier call in the same run may have destroyed this
        // target.
        if (!o || o->IsDestroyed()) {
            Log::Warning("event list: the target of call \"" + c.call + "\" is gone");
            continue;
        }
        if (o->SendCall(c.call, c.Argument())) ++reached;
        else Log::Warning("event list: no call \"" + c.call + "\" on \"" + PathOf(o) + "\"");
    }
    return reached;
}

}  // namespace eng::ui
