#pragma once
// Event lists: named lists of calls set up in content and invoked by the game (a button's
// OnClickEvent, a choice list's ChangeEvent, ...). Each call names a target object and one of
// its named calls, with an optional argument; invoking the list sends the calls in order
// (SceneObject::SendCall). A component keeps one as a field:
//
//   f.Add("OnClickEvent", &RQ_MenuButtonEvent::OnClickEvent);
//
//   <RQ_MenuButtonEvent>
//     <OnClickEvent>
//       <call target="Menu/Pages/Video" call="Open"/>
//       <call target="Menu" call="SetVolume" argType="Float" arg="0.5"/>
//     </OnClickEvent>
//   </RQ_MenuButtonEvent>
//
// Targets are object paths inside the content file (remapped when a template is cloned). A
// target that is gone, or that has no such call, is skipped with a warning.
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace eng::ui {

enum class CallArgType { None, Bool, Int, Float, String };
QV_ENUM_NAMES(CallArgType, "None", "Bool", "Int", "Float", "String")

struct EventCall {
    Ref<SceneObject> target;
    std::string call;
    CallArgType argType = CallArgType::None;
    std::string arg;

    static void Describe(Fields& f) {
        f.Add("target", &EventCall::target);
        f.Add("call", &EventCall::call);
        f.Add("argType", &EventCall::argType);
        f.Add("arg", &EventCall::arg);
    }
    // The argument as the named call receives it (None when arg does not read as argType).
    CallArg Argument() const;
};

class EventList {
public:
    std::vector<EventCall> calls;

    void AddCall(SceneObject* target, std::string call, CallArg arg = {});
    // Sends every call in order; the number of calls that reached a component.
    int Invoke() const;
    size_t size() const { return calls.size(); }
    bool empty() const { return calls.empty(); }
};

}  // namespace eng::ui

namespace eng {

// Content form: the field's element holds one child element per call (any element name).
template <>
struct FieldTraits<ui::EventList> {
    static constexpr bool kNode = true;
    static constexpr bool kHasRefs = true;
    static bool ParseNode(const XmlNode& n, ui::EventList& v, LoadContext& ctx) {
        return FieldTraits<std::vector<ui::EventCall>>::ParseNode(n, v.calls, ctx);
    }
    static void Remap(ui::EventList& v, const RefRemap& m) { FieldTraits<std::vector<ui::EventCall>>::Remap(v.calls, m); }
};

}  // namespace eng
