/*
 * Turns the XML text of a state machine into an AnimatorController and keeps the registry that
 * creates state behaviours by type name. Load hands the file's text and a clip source to FromXml,
 * whose Parser fills the new controller while it walks the elements. Names of parameters, clips
 * and states become indices on the way, so parameters are read before the layers and a
 * transition's destination waits until its layer's states are known. Faults are collected as
 * messages and loading goes on with what is left. Finish comes last, because its tables are sized
 * by the final clips and layers.
 */
#include "platform/animation/AnimatorController.h"
#include "platform/animation/AnimationFiles.h"

#include <algorithm>
#include <map>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/xml/Xml.h"

namespace eng {

// ---- behaviour types ---------------------------------------------------------------------------

namespace {
// A function-local static is built on the first call, so types can register from static
// initialisers of other source files in whatever order those run. Map nodes keep their address, so
// pointers handed out by Find stay valid as more types are added.
std::map<std::string, StateBehaviourType, std::less<>>& BehaviourTypes() {
    static std::map<std::string, StateBehaviourType, std::less<>> m;
    return m;
}
}  // namespace

// A second type of the same name is assigned over the first in the same map node, so pointers from
// Find then show the new type. The constant result lets a call serve as the initialiser of a
// static.
bool StateBehaviourType::Register(StateBehaviourType type) {
    std::string n = type.name;
    BehaviourTypes()[n] = std::move(type);
    return true;
}

const StateBehaviourType* StateBehaviourType::Find(std::string_view name) {
    auto& m = BehaviourTypes();
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

// Copies only the described fields of proto into the new behaviour; state without a field
// descriptor is not carried over. proto must be of this same type, because the copiers work on
// untyped pointers.
std::unique_ptr<StateBehaviour> StateBehaviourType::Make(const StateBehaviour* proto) const {
    std::unique_ptr<StateBehaviour> b(create());
    // Points at this type's own name, so the type must outlive the behaviour.
    b->typeName_ = &name;
    if (proto && fields)
        for (const FieldDesc& d : fields->List())
            d.copy(static_cast<void*>(b.get()), static_cast<const void*>(proto));
    return b;
}

// ---- the state machine -------------------------------------------------------------------------

int AnimatorLayer::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return int(i);
    return -1;
}

// Layer names are not checked for repeats while loading, so the lowest layer of a given name is
// the one found.
int AnimatorController::FindLayer(std::string_view n) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return int(i);
    return -1;
}

// Rebuilds all three tables from scratch, so it can run again after clips or layers were changed.
// A motion's clip must be -1 or a valid index into clips. Example: clip 0 animates X and Y, clip 1
// animates Y and Z; bindings become X, Y, Z and the clipCurves rows 0, 1, -1 and -1, 0, 1.
void AnimatorController::Finish() {
    bindings.clear();
    // Gives the index of the binding for a target and property, adding it on first sight; this is
    // how clips that animate the same value come to share one index.
    auto bindingOf = [&](const ClipTarget& t, ClipProperty p) {
        for (size_t i = 0; i < bindings.size(); ++i)
            if (bindings[i].property == p && bindings[i].target == t) return int(i);
        bindings.push_back({t, p});
        return int(bindings.size()) - 1;
    };
    // The rows of clipCurves are as wide as the final number of bindings, known only after every
    // clip was seen, so the pairs are collected here first.
    std::vector<std::vector<std::pair<int, int>>> perClip(clips.size());  // (binding, curve)
    for (size_t c = 0; c < clips.size(); ++c) {
        if (!clips[c]) continue;
        for (size_t k = 0; k < clips[c]->curves.size(); ++k) {
            const ClipCurve& cv = clips[c]->curves[k];
            perClip[c].push_back({bindingOf(cv.target, cv.property), int(k)});
        }
    }
    clipCurves.assign(clips.size(), std::vector<int>(bindings.size(), -1));
    // Should a clip hold two curves for one binding, the later one stays in the table.
    for (size_t c = 0; c < clips.size(); ++c)
        for (auto [b, k] : perClip[c]) clipCurves[c][size_t(b)] = k;

    layerBindings.assign(layers.size(), {});
    for (size_t l = 0; l < layers.size(); ++l) {
        std::vector<bool> used(bindings.size(), false);
        for (const AnimatorState& s : layers[l].states)
            for (const AnimatorMotion& m : s.motions)
                if (m.clip >= 0)
                    for (size_t b = 0; b < bindings.size(); ++b)
                        if (clipCurves[size_t(m.clip)][b] >= 0) used[b] = true;
        // A mask can only narrow the set: an entry counts when it equals a binding's target, and
        // an entry that none of the layer's clips animate has no effect.
        const auto& mask = layers[l].mask;
        for (size_t b = 0; b < bindings.size(); ++b) {
            if (!used[b]) continue;
            // Parameter curves are not bones: a mask leaves them alone.
            if (!mask.empty() && bindings[b].property != ClipProperty::Parameter &&
                std::find(mask.begin(), mask.end(), bindings[b].target) == mask.end())
                continue;
            layerBindings[l].push_back(int(b));
        }
    }
}

namespace {

// Serves as the load context while behaviour fields are parsed, putting the behaviour's place in
// the file in front of each message. There is no scene here, so deferred work runs at once and
// object lookups give null.
class ErrorContext : public LoadContext {
public:
    ErrorContext(std::vector<std::string>* errors, std::string where) : errors_(errors), where_(std::move(where)) {}
    void Error(std::string_view message) override {
        if (errors_) errors_->push_back(where_ + ": " + std::string(message));
    }
    void Defer(std::function<void()> work) override { work(); }
    SceneObject* FindObject(std::string_view) override { return nullptr; }

private:
    std::vector<std::string>* errors_;
    std::string where_;
};

// Holds references to the controller and clip source of one FromXml call, so it must not outlive
// that call. errors may be null; the messages are then dropped, but the same parts are still left
// out.
struct Parser {
    AnimatorController& c;
    std::vector<std::string>* errors;
    const AnimatorController::ClipSource& findClip;

    void Error(const std::string& where, const std::string& what) {
        if (errors) errors->push_back(where + ": " + what);
    }

    // Gives the clip's index in c.clips, fetching it on first use, so states that play the same
    // clip share one entry and one row of clipCurves. An empty findClip counts as a clip not
    // found; callers treat -1 as no motion.
    int Clip(const std::string& where, const std::string& name) {
        for (size_t i = 0; i < c.clips.size(); ++i)
            if (c.clips[i] && c.clips[i]->name == name) return int(i);
        std::string err;
        auto clip = findClip ? findClip(name, &err) : nullptr;
        if (!clip) {
            Error(where, "missing clip \"" + name + "\"" + (err.empty() ? "" : ": " + err));
            return -1;
        }
        c.clips.push_back(clip);
        return int(c.clips.size()) - 1;
    }

    void Parameters(XmlNode n) {
        for (XmlNode p : n.Children()) {
            AnimatorParameter ap;
            std::string kind = p.Name();
            ap.name = p.Attr("name");
            std::string where = "<parameters>/<" + kind + " name=\"" + ap.name + "\">";
            if (kind == "float") ap.type = AnimatorParameterType::Float;
            else if (kind == "int") ap.type = AnimatorParameterType::Int;
            else if (kind == "bool") ap.type = AnimatorParameterType::Bool;
            else if (kind == "trigger") ap.type = AnimatorParameterType::Trigger;
            else {
                Error(where, "unknown parameter kind (float, int, bool or trigger)");
                continue;
            }
            if (ap.name.empty()) {
                Error(where, "no name");
                continue;
            }
            if (c.FindParameter(ap.name) >= 0) {
                Error(where, "a second parameter of that name (the first is kept)");
                continue;
            }
            // Every kind is kept as a float: an int 3 becomes 3.0, true becomes 1.0. A bad value
            // is reported but the parameter is still added, so conditions naming it still resolve.
            if (p.HasAttr("value")) {
                std::string v = p.Attr("value");
                bool ok = true;
                if (ap.type == AnimatorParameterType::Float) ok = ParseFloat(v, ap.value);
                else if (ap.type == AnimatorParameterType::Int) {
                    int i = 0;
                    ok = ParseInt(v, i);
                    if (ok) ap.value = float(i);
                } else {
                    ok = v == "true" || v == "false";
                    if (ok) ap.value = v == "true" ? 1.0f : 0.0f;
                }
                if (!ok) Error(where, "field \"value\": bad value \"" + v + "\"");
            }
            c.parameters.push_back(ap);
        }
    }

    // The parameter is stored by index, which is why Parameters must have run before. On false,
    // out may be partly filled and the caller has to discard it.
    bool Condition(const std::string& where, XmlNode n, AnimatorCondition& out) {
        static const std::pair<const char*, ConditionMode> modes[] = {
            {"if", ConditionMode::If},         {"ifNot", ConditionMode::IfNot},   {"greater", ConditionMode::Greater},
            {"less", ConditionMode::Less},     {"equals", ConditionMode::Equals}, {"notEqual", ConditionMode::NotEqual}};
        std::string kind = n.Name(), pname = n.Attr("param");
        std::string at = where + "/<" + kind + " param=\"" + pname + "\">";
        bool found = false;
        for (auto& [k, m] : modes)
            if (kind == k) {
                out.mode = m;
                found = true;
            }
        if (!found) {
            Error(at, "unknown condition (if, ifNot, greater, less, equals, notEqual)");
            return false;
        }
        out.parameter = c.FindParameter(pname);
        if (out.parameter < 0) {
            Error(at, "no parameter \"" + pname + "\"");
            return false;
        }
        AnimatorParameterType t = c.parameters[size_t(out.parameter)].type;
        // The two flags must agree: greater on a bool gives flagMode false and flagParam true and
        // is refused, and so is if on a float, with true and false.
        bool flagMode = out.mode == ConditionMode::If || out.mode == ConditionMode::IfNot;
        bool flagParam = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
        if (flagMode != flagParam) {
            Error(at, flagMode ? "if and ifNot test bools and triggers" : "comparisons test floats and ints");
            return false;
        }
        if (!flagMode) {
            std::string v = n.Attr("value");
            if (!ParseFloat(v, out.threshold)) {
                Error(at, "field \"value\": bad value \"" + v + "\"");
                return false;
            }
        }
        return true;
    }

    // Destinations are names until every state of the layer is known.
    struct PendingTransition {
        std::string to, where;
    };

    // Pushes to out and pending together or to neither, so the same index in both lists means the
    // same transition. Layer depends on this when it fills in the destination, which stays -1
    // until then.
    void Transition(const std::string& where, XmlNode n, std::vector<AnimatorTransition>& out,
                    std::vector<PendingTransition>& pending) {
        AnimatorTransition t;
        std::string to = n.Attr("to");
        std::string at = where + "/<transition to=\"" + to + "\">";
        bool ok = true;
        for (auto& [key, value] : n.Attrs()) {
            float f = 0;
            if (key == "to") continue;
            if (key == "canTransitionToSelf") {
                ok = value == "true" || value == "false";
                t.canTransitionToSelf = value == "true";
            } else if (!ParseFloat(value, f)) {
                ok = false;
            } else if (key == "exitTime") {
                // The presence of the attribute is what counts, so an exitTime of 0 is still an
                // exit time.
                t.hasExitTime = true;
                t.exitTime = f;
                ok = f >= 0;
            } else if (key == "duration") {
                t.duration = f;
                ok = f >= 0;
            } else if (key == "offset") {
                t.offset = f;
                ok = f >= 0;
            } else {
                Error(at, "unknown attribute \"" + key + "\"");
                continue;
            }
            if (!ok) {
                Error(at, "field \"" + key + "\": bad value \"" + value + "\"");
                return;
            }
        }
        for (XmlNode cn : n.Children()) {
            AnimatorCondition cond;
            if (!Condition(at, cn, cond)) return;  // a transition missing a condition would fire too eagerly
            t.conditions.push_back(cond);
        }
        if (t.conditions.empty() && !t.hasExitTime) {
            Error(at, "neither conditions nor an exit time: it would fire at once, every frame");
            return;
        }
        out.push_back(t);
        pending.push_back({to, at});
    }

    void State(const std::string& where, XmlNode n, AnimatorLayer& layer, std::vector<PendingTransition>& pending) {
        AnimatorState s;
        s.name = n.Attr("name");
        std::string at = where + "/<state name=\"" + s.name + "\">";
        // A nameless or repeated state returns before its clips are fetched and before layer or
        // pending change, so those two lists stay in step.
        if (s.name.empty() || layer.FindState(s.name) >= 0) {
            Error(at, s.name.empty() ? "no name" : "a second state of that name (the first is kept)");
            return;
        }
        if (n.HasAttr("speed")) {
            std::string v = n.Attr("speed");
            if (!ParseFloat(v, s.speed)) {
                Error(at, "field \"speed\": bad value \"" + v + "\"");
                s.speed = 1;
            }
        }
        if (n.HasAttr("clip")) {
            int ci = Clip(at, n.Attr("clip"));
            if (ci >= 0) s.motions.push_back({ci, 0});
        }
        if (n.HasAttr("blend")) {
            std::string p = n.Attr("blend");
            s.blendParameter = c.FindParameter(p);
            if (s.blendParameter < 0 || c.parameters[size_t(s.blendParameter)].type != AnimatorParameterType::Float) {
                Error(at, "field \"blend\": \"" + p + "\" is no float parameter");
                s.blendParameter = -1;
            }
        }
        std::vector<AnimatorTransition> transitions;
        std::vector<PendingTransition> mine;
        for (XmlNode k : n.Children()) {
            std::string kind = k.Name();
            if (kind == "clip") {
                std::string cn = k.Attr("name");
                float th = 0;
                if (!ParseFloat(k.Attr("threshold", "0"), th)) {
                    Error(at + "/<clip name=\"" + cn + "\">", "field \"threshold\": bad value \"" + k.Attr("threshold") + "\"");
                    continue;
                }
                // Compared with the last motion kept, not the last one written; equal thresholds
                // pass. After 0 and 1.1, a 0.5 is refused and a following 1.1 or 2 is accepted.
                if (!s.motions.empty() && th < s.motions.back().threshold) {
                    Error(at + "/<clip name=\"" + cn + "\">", "thresholds must rise");
                    continue;
                }
                int ci = Clip(at, cn);
                if (ci >= 0) s.motions.push_back({ci, th});
            } else if (kind == "transition") {
                Transition(at, k, transitions, mine);
            } else if (kind == "behaviour") {
                std::string type = k.Attr("type");
                const StateBehaviourType* bt = StateBehaviourType::Find(type);
                std::string bat = at + "/<behaviour type=\"" + type + "\">";
                if (!bt) {
                    Error(bat, "unknown state behaviour type");
                    continue;
                }
                AnimatorState::Behaviour b;
                b.type = bt;
                b.proto = bt->Make();
                ErrorContext ctx(errors, bat);
                // The type attribute names the behaviour; every other one is a field.
                for (auto& [key, value] : k.Attrs()) {
                    if (key == "type") continue;
                    const FieldDesc* d = bt->fields ? bt->fields->Find(key) : nullptr;
                    // Fields that are read from a node are refused as attributes, and further down
                    // the others are refused as child elements, so each field has one way of being
                    // written.
                    if (!d || d->fromNode) ctx.Error("field \"" + key + "\": unknown field of " + type);
                    else if (!d->parseText(static_cast<void*>(b.proto.get()), value, ctx))
                        ctx.Error("field \"" + key + "\": bad value \"" + value + "\"");
                }
                for (XmlNode f : k.Children()) {
                    const FieldDesc* d = bt->fields ? bt->fields->Find(f.Name()) : nullptr;
                    if (!d || !d->fromNode) ctx.Error("field \"" + f.Name() + "\": unknown field of " + type);
                    else d->parseNode(static_cast<void*>(b.proto.get()), f, ctx);
                }
                s.behaviours.push_back(std::move(b));
            } else {
                Error(at + "/<" + kind + ">", "unknown element");
            }
        }
        // A clip cut here stays in c.clips and keeps its bindings, but adds nothing to
        // layerBindings through this state.
        if (s.motions.size() > 1 && s.blendParameter < 0) {
            Error(at, "several clips need a blend parameter (blend=): only the first plays");
            s.motions.resize(1);
        }
        s.transitions = std::move(transitions);
        layer.states.push_back(std::move(s));
        pending.insert(pending.end(), mine.begin(), mine.end());
    }

    void Layer(XmlNode n) {
        AnimatorLayer layer;
        layer.name = n.Attr("name", "Layer " + std::to_string(c.layers.size()));
        std::string at = "<layer name=\"" + layer.name + "\">";
        if (n.HasAttr("weight")) {
            std::string v = n.Attr("weight");
            if (!ParseFloat(v, layer.weight)) {
                Error(at, "field \"weight\": bad value \"" + v + "\"");
                layer.weight = 1;
            }
            layer.weight = Clamp01(layer.weight);
        }
        if (n.HasAttr("mask")) {
            std::vector<std::string_view> items;
            std::string m = n.Attr("mask");
            SplitList(m, items);
            for (auto item : items) {
                ClipTarget t;
                HumanBone b;
                // An item that is no bone role is taken as a path without a message, so a misspelt
                // role is kept as a path.
                if (HumanBoneFromName(item, b)) t.bone = int(b);
                else t.path = std::string(item);
                layer.mask.push_back(t);
            }
        }
        // Transitions in state order, then the any-state ones: their destinations by name.
        std::vector<PendingTransition> pending, anyPending;
        for (XmlNode k : n.Children()) {
            std::string kind = k.Name();
            if (kind == "state") State(at, k, layer, pending);
            else if (kind == "any") {
                for (XmlNode t : k.Children()) {
                    if (t.Name() != "transition") {
                        Error(at + "/<any>/<" + t.Name() + ">", "unknown element");
                        continue;
                    }
                    Transition(at + "/<any>", t, layer.anyState, anyPending);
                }
            } else Error(at + "/<" + kind + ">", "unknown element");
        }
        // Resolve destinations; a transition to an unknown state is dropped.
        size_t p = 0;
        for (AnimatorState& s : layer.states) {
            std::vector<AnimatorTransition> kept;
            for (AnimatorTransition& t : s.transitions) {
                // p moves on for every transition, dropped ones too. With two transitions in the
                // first state and one in the second, entries 0 and 1 belong to the first and entry
                // 2 to the second; skipping one would shift all later destinations.
                const PendingTransition& pt = pending[p++];
                t.to = layer.FindState(pt.to);
                if (t.to < 0) Error(pt.where, "no state \"" + pt.to + "\" in the layer");
                else kept.push_back(t);
            }
            s.transitions = std::move(kept);
        }
        std::vector<AnimatorTransition> keptAny;
        for (size_t i = 0; i < layer.anyState.size(); ++i) {
            AnimatorTransition& t = layer.anyState[i];
            t.to = layer.FindState(anyPending[i].to);
            if (t.to < 0) Error(anyPending[i].where, "no state \"" + anyPending[i].to + "\" in the layer");
            else keptAny.push_back(t);
        }
        layer.anyState = std::move(keptAny);
        // Checked before the default state, so that index 0 exists when it is used as the fallback
        // below.
        if (layer.states.empty()) {
            Error(at, "no states: the layer is left out");
            return;
        }
        std::string def = n.Attr("default");
        layer.defaultState = def.empty() ? 0 : layer.FindState(def);
        if (layer.defaultState < 0) {
            Error(at, "field \"default\": no state \"" + def + "\" (the first state starts)");
            layer.defaultState = 0;
        }
        c.layers.push_back(std::move(layer));
    }
};

}  // namespace

// Returns null when the text does not parse or its root is another element; otherwise a
// controller, even one without layers, so callers must cope with layers being empty.
std::shared_ptr<AnimatorController> AnimatorController::FromXml(std::string_view xml, std::string_view name,
                                                                std::vector<std::string>* errors,
                                                                const ClipSource& findClip) {
    std::string err;
    XmlDoc doc = XmlDoc::Parse(xml, &err);
    if (!doc.IsValid() || doc.Root().Name() != "animator") {
        if (errors) errors->push_back(err.empty() ? "the root element must be <animator>" : err);
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = std::string(name);
    Parser p{*c, errors, findClip};
    XmlNode root = doc.Root();
    // All parameters blocks are read first, wherever they stand, because conditions and blends
    // look parameters up by name as the layers are parsed.
    for (XmlNode n : root.Children("parameters")) p.Parameters(n);
    for (XmlNode n : root.Children()) {
        std::string kind = n.Name();
        if (kind == "layer") p.Layer(n);
        else if (kind != "parameters") p.Error("<" + kind + ">", "unknown element");
    }
    if (c->layers.empty()) p.Error("<animator>", "no layers: nothing plays");
    // Must follow the last layer: states add clips while they are parsed, and the tables cover
    // just what is there now.
    c->Finish();
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view name, std::string* error) {
    return LoadAnimationFile<AnimatorController>(
        "animators", "state machine", name, error, [&](const std::string& text, std::vector<std::string>& errors) {
            // Clips come from Assets here, while FromXml knows only the clip source it is given
            // and can be fed clips from elsewhere.
            return FromXml(text, name, &errors, [](std::string_view clip, std::string* e) { return Assets::Get<AnimationClip>(clip, e); });
        });
}

namespace {
// The initialiser runs the registration during static initialisation, and the comma operator turns
// it into a bool to store; nothing reads the constant, hence maybe_unused.
const bool kControllerLoader [[maybe_unused]] =
    (Assets::RegisterLoader<AnimatorController>(AnimatorController::Load), true);
}

}  // namespace eng
