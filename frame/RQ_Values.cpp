/*
 * Walks the settings tree recursively to save, load, search and reset it, taking a group's own
 * values before its child groups. Attach order therefore decides load order: a value whose
 * SetValue changes others can be overridden by those loaded after it. The lists hold plain
 * pointers and free nothing.
 */
#include "frame/RQ_Values.h"

#include <exception>

#include "frame/RQ_SettingsValues.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

void RQ_Values::Value::setParent(RQ_Values* p) {
    if (!p || p == parent_) return;
    parent_ = p;
    p->values.push_back(this);
}

void RQ_Values::Value::Save(const eng::XmlNode& el) {
    std::string text = GetValue();
    RQ_Zelqa_Help::String(el, GetName(), text, text);
}

void RQ_Values::Value::Load(const eng::XmlNode& el) {
    eng::Log::Info("xml file " + el.Name());
    std::string def = GetValue();
    std::string text;
    RQ_Zelqa_Help::String(el, GetName(), text, def);
    // Runs even when the attribute is missing, reapplying the current text.
    SetValue(text);
}

void RQ_Values::setParent(RQ_Values* p) {
    if (p == parent_) return;
    parent_ = p;
    if (p) p->childs.push_back(this);
}

void RQ_Values::Save(const eng::XmlNode& el) {
    for (Value* v : values) v->Save(el);
    for (RQ_Values* g : childs) g->Save(RQ_Zelqa_Help::Add(el, g->GetName()));
}

void RQ_Values::Load(const eng::XmlNode& el) {
    for (Value* v : values) {
        try {
            v->Load(el);
        } catch (const std::exception& e) {
            // Only the throwing value is skipped; its siblings and the child groups still load.
            eng::Log::Error(e.what());
        }
    }
    for (RQ_Values* g : childs) g->Load(RQ_Zelqa_Help::Get(el, g->GetName()));
}

RQ_Values::Value* RQ_Values::FindValue(const eng::SceneObject* widget) {
    return widget ? FindValue(std::string_view(widget->name)) : nullptr;
}

RQ_Values::Value* RQ_Values::FindValue(std::string_view name) {
    for (Value* v : values)
        if (v->GetName() == name) return v;
    for (RQ_Values* g : childs)
        if (Value* v = g->FindValue(name)) return v;
    return nullptr;
}

void RQ_Values::ToDef(bool isNeedSave) {
    for (Value* v : values) v->ToDef();
    // Children get false so one reset writes the preference once, after the whole subtree has its
    // defaults.
    for (RQ_Values* g : childs) g->ToDef(false);
    if (isNeedSave && RQ_SettingsValues::me) RQ_SettingsValues::me->Save();
}
