/*
 * Turns clip XML into curves and events, and samples the curves at a given time. FromXml reads the
 * child elements through Reader, which checks targets and key lists; a curve that fails is
 * reported and skipped while the rest of the clip still loads. Key-list curves hold parallel
 * arrays, one value per entry in times, in rising order, which the binary search in KeyBefore
 * depends on. WrapTime maps elapsed time to the clip time that the Sample methods take. Load runs
 * the same parser on a named file and is registered with Assets as the clip loader.
 */
#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationFiles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/xml/Xml.h"

namespace eng {

namespace {

// Index of the last key at or before t (0 before the first key).
size_t KeyBefore(const std::vector<float>& times, float t) {
    // upper_bound finds the first key after t, and one step back is the key wanted: times 0, 0.5,
    // 1 with t = 0.5 give index 1. Of several keys at the same time, the last one wins.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}

// Segment [i, i + 1] around t and the fraction within it; false when t is outside the keys
// (then i is the end key that holds).
bool Segment(const std::vector<float>& times, float t, size_t& i, float& f) {
    // i stays unset here, so callers must check that their value list is not empty before using it
    // as an index.
    if (times.empty()) return false;
    if (t <= times.front()) {
        i = 0;
        return false;
    }
    if (t >= times.back()) {
        i = times.size() - 1;
        return false;
    }
    // t now lies strictly between the end keys, so key i + 1 exists. Times 0, 0.5, 1 with t = 0.75
    // give i = 1 and f = 0.5.
    i = KeyBefore(times, t);
    float span = times[i + 1] - times[i];
    f = span > 0 ? (t - times[i]) / span : 1.0f;
    return true;
}

}  // namespace

Quat ClipCurve::SampleRotation(float t) const {
    if (rotations.empty()) return Quat::Identity();
    size_t i;
    float f;
    // On false, i is the end key to hold and f has no value.
    if (!Segment(times, t, i, f)) return rotations[i];
    return Quat::SlerpUnclamped(rotations[i], rotations[i + 1], f);
}

Vec3 ClipCurve::SampleVector(float t) const {
    if (vectors.empty()) return Vec3();
    size_t i;
    float f;
    if (!Segment(times, t, i, f)) return vectors[i];
    return Vec3::LerpUnclamped(vectors[i], vectors[i + 1], f);
}

// Flags step rather than blend, so this needs only KeyBefore. Before the first key the first flag
// applies, and a curve without keys reads as active.
bool ClipCurve::SampleFlag(float t) const {
    if (flags.empty()) return true;
    return flags[KeyBefore(times, t)];
}

float AnimationClip::WrapTime(float t) const {
    if (length <= 0) return 0;
    if (loops()) {
        // fmod keeps the sign of t, so negative times are shifted up: t = -0.25 with length 1
        // gives 0.75. A looping clip reads t = length as 0, while a clamped one stays at length.
        float w = std::fmod(t, length);
        return w < 0 ? w + length : w;
    }
    return Clamp(t, 0.0f, length);
}

// The pointer leads into curves and is no longer valid once that vector grows. FromXml admits one
// curve per target and property, so for a parsed clip the first match is the only one.
const ClipCurve* AnimationClip::Find(const ClipTarget& target, ClipProperty p) const {
    for (const ClipCurve& c : curves)
        if (c.property == p && c.target == target) return &c;
    return nullptr;
}

namespace {

// Shared checks for the clip's elements. errors may be null: messages are then dropped, but bad
// elements are still refused.
struct Reader {
    std::vector<std::string>* errors;
    void Error(const XmlNode& n, std::string_view attr, const std::string& what) {
        if (!errors) return;
        std::string line = "<" + n.Name();
        if (n.HasAttr("bone")) line += " bone=\"" + n.Attr("bone") + "\"";
        else if (n.HasAttr("path")) line += " path=\"" + n.Attr("path") + "\"";
        else if (n.HasAttr("name")) line += " name=\"" + n.Attr("name") + "\"";
        line += ">";
        if (!attr.empty()) line += " field \"" + std::string(attr) + "\"";
        errors->push_back(line + ": " + what);
    }

    // "t v0 v1 ...; t v0 v1 ..." with `width` values per key, in rising time order.
    bool Keys(const XmlNode& n, int width, std::vector<float>& times, std::vector<float>& values) {
        std::string text = n.Attr("keys");
        if (text.empty()) {
            Error(n, "keys", "no keys");
            return false;
        }
        std::vector<std::string_view> items;
        SplitList(text, items);
        for (size_t k = 0; k < items.size(); ++k) {
            float v[5] = {};
            if (!ParseFloats(items[k], v, width + 1)) {
                Error(n, "keys", "key " + std::to_string(k + 1) + " is not " + std::to_string(width + 1) + " numbers: \"" +
                                     std::string(items[k]) + "\"");
                return false;
            }
            // Equal times pass, which lets two keys at one time form a sudden step.
            if (!times.empty() && v[0] < times.back()) {
                Error(n, "keys", "key " + std::to_string(k + 1) + " comes before the key ahead of it");
                return false;
            }
            if (v[0] < 0) {
                Error(n, "keys", "negative key time");
                return false;
            }
            times.push_back(v[0]);
            values.insert(values.end(), v + 1, v + 1 + width);
        }
        return !times.empty();
    }

    // A bone takes precedence when both attributes are present, and path then stays empty.
    bool Target(const XmlNode& n, ClipTarget& t) {
        if (n.HasAttr("bone")) {
            HumanBone b;
            if (!HumanBoneFromName(n.Attr("bone"), b)) {
                Error(n, "bone", "no humanoid bone of that name");
                return false;
            }
            t.bone = int(b);
            return true;
        }
        if (!n.HasAttr("path")) {
            Error(n, "", "needs a bone or a path");
            return false;
        }
        t.path = n.Attr("path");
        if (t.path.empty()) t.path = ".";
        return true;
    }
};

// Key-list curves fill times, while alpha and parameter curves keep their keys in curve, so both
// places are looked at.
float LastTime(const ClipCurve& c) {
    if (!c.times.empty()) return c.times.back();
    return c.curve.keys.empty() ? 0.0f : c.curve.keys.back().time;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromXml(std::string_view xml, std::string_view name,
                                                      std::vector<std::string>* errors) {
    std::string err;
    XmlDoc doc = XmlDoc::Parse(xml, &err);
    if (!doc.IsValid() || doc.Root().Name() != "clip") {
        // err is empty when the text parsed but has another root, hence the fallback message.
        if (errors) errors->push_back(err.empty() ? "the root element must be <clip>" : err);
        return nullptr;
    }
    Reader r{errors};
    XmlNode root = doc.Root();
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string(name);
    bool lengthGiven = false;
    for (auto& [key, value] : root.Attrs()) {
        if (key == "length") {
            float l;
            // A bad length leaves lengthGiven false, so the clip falls back to its last key or
            // event time.
            if (!ParseFloat(value, l) || l < 0) r.Error(root, key, "bad value \"" + value + "\"");
            else {
                clip->length = l;
                lengthGiven = true;
            }
        } else if (key == "wrap") {
            if (!EnumParse(value, clip->wrap)) r.Error(root, key, "bad value \"" + value + "\" (Clamp or Loop)");
        } else if (key != "name") {
            // A name attribute is accepted but not used; the clip's name comes from the argument.
            r.Error(root, key, "unknown attribute");
        }
    }
    float last = 0;
    for (XmlNode n : root.Children()) {
        std::string kind = n.Name();
        if (kind == "event") {
            ClipEvent e;
            if (!ParseFloat(n.Attr("time"), e.time) || e.time < 0) {
                r.Error(n, "time", "bad value \"" + n.Attr("time") + "\"");
                continue;
            }
            e.function = n.Attr("function");
            if (e.function.empty()) {
                r.Error(n, "function", "no function named");
                continue;
            }
            // The first of int, float, bool and string that is present supplies the argument. A
            // bad value is reported, yet the event stays in the clip with its default argument.
            if (n.HasAttr("int")) {
                int v;
                if (ParseInt(n.Attr("int"), v)) e.arg = v;
                else r.Error(n, "int", "bad value \"" + n.Attr("int") + "\"");
            } else if (n.HasAttr("float")) {
                float v;
                if (ParseFloat(n.Attr("float"), v)) e.arg = v;
                else r.Error(n, "float", "bad value \"" + n.Attr("float") + "\"");
            } else if (n.HasAttr("bool")) {
                std::string b = n.Attr("bool");
                if (b == "true" || b == "false") e.arg = b == "true";
                else r.Error(n, "bool", "bad value \"" + b + "\"");
            } else if (n.HasAttr("string")) {
                e.arg = n.Attr("string");
            }
            last = std::max(last, e.time);
            clip->events.push_back(std::move(e));
            continue;
        }
        ClipCurve c;
        std::vector<float> values;
        bool ok = false;
        if (kind == "rotation" || kind == "position" || kind == "scale") {
            c.property = kind == "rotation" ? ClipProperty::LocalRotation
                         : kind == "position" ? ClipProperty::LocalPosition
                                              : ClipProperty::LocalScale;
            // Keys are read only once the target is accepted, so a bad element yields one error
            // rather than two.
            ok = r.Target(n, c.target) && r.Keys(n, 3, c.times, values);
            if (ok)
                for (size_t k = 0; k < c.times.size(); ++k) {
                    // values is flat, so key k starts at k * 3. Euler angles become quaternions
                    // here, once, and sampling then interpolates quaternions only.
                    Vec3 v{values[k * 3], values[k * 3 + 1], values[k * 3 + 2]};
                    if (c.property == ClipProperty::LocalRotation) c.rotations.push_back(Quat::Euler(v));
                    else c.vectors.push_back(v);
                }
        } else if (kind == "anchoredPosition" || kind == "sizeDelta") {
            c.property = kind == "sizeDelta" ? ClipProperty::SizeDelta : ClipProperty::AnchoredPosition;
            ok = r.Target(n, c.target) && r.Keys(n, 2, c.times, values);
            if (ok)
                for (size_t k = 0; k < c.times.size(); ++k) c.vectors.push_back({values[k * 2], values[k * 2 + 1], 0});
        } else if (kind == "active") {
            c.property = ClipProperty::Active;
            ok = r.Target(n, c.target) && r.Keys(n, 1, c.times, values);
            if (ok)
                for (float v : values) c.flags.push_back(v >= 0.5f);
        } else if (kind == "alpha" || kind == "parameter") {
            c.property = kind == "alpha" ? ClipProperty::Alpha : ClipProperty::Parameter;
            if (c.property == ClipProperty::Parameter) {
                // The parameter name takes the place of the path and bone stays -1, so Find tells
                // parameters apart by name.
                c.target.path = n.Attr("name");
                ok = !c.target.path.empty();
                if (!ok) r.Error(n, "name", "no parameter named");
            } else {
                ok = r.Target(n, c.target);
            }
            if (ok) {
                std::string text = n.Attr("curve");
                std::vector<std::string_view> items;
                SplitList(text, items);
                std::vector<Keyframe> keys;
                // The loop ends at the first bad key and the whole curve is dropped, not just that
                // key.
                for (size_t k = 0; ok && k < items.size(); ++k) {
                    float v[4] = {0, 0, 0, 0};
                    // The longer form is tried first, so that a key with tangents is not read as a
                    // bare time and value.
                    if (!ParseFloats(items[k], v, 4) && !ParseFloats(items[k], v, 2)) {
                        r.Error(n, "curve", "key " + std::to_string(k + 1) + " is not \"time value [in out]\": \"" +
                                                std::string(items[k]) + "\"");
                        ok = false;
                    } else if (!keys.empty() && v[0] < keys.back().time) {
                        r.Error(n, "curve", "key " + std::to_string(k + 1) + " comes before the key ahead of it");
                        ok = false;
                    } else {
                        keys.push_back({v[0], v[1], v[2], v[3]});
                    }
                }
                // Reached with ok still true only if no key was bad, so an empty or absent curve
                // gets its own message.
                if (ok && keys.empty()) {
                    r.Error(n, "curve", "no keys");
                    ok = false;
                }
                if (ok) c.curve = AnimationCurve(std::move(keys));
            }
        } else {
            r.Error(n, "", "unknown element");
            continue;
        }
        // Whatever cleared ok has already reported its error.
        if (!ok) continue;
        // Checked before last is updated, so a rejected duplicate cannot lengthen the clip.
        if (clip->Find(c.target, c.property)) {
            r.Error(n, "", "a second curve for the same target and property (the first is kept)");
            continue;
        }
        last = std::max(last, LastTime(c));
        clip->curves.push_back(std::move(c));
    }
    // A given length wins even if keys lie beyond it. An explicit 0 also stays, and WrapTime then
    // returns 0 for every time.
    if (!lengthGiven) clip->length = last;
    // Events may stand anywhere in the file. The stable sort keeps events that share a time in
    // file order.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    return clip;
}

// name both selects the file and becomes the clip's name.
std::shared_ptr<AnimationClip> AnimationClip::Load(std::string_view name, std::string* error) {
    return LoadAnimationFile<AnimationClip>("animations", "clip", name, error,
                                            [&](const std::string& text, std::vector<std::string>& errors) {
                                                return FromXml(text, name, &errors);
                                            });
}

namespace {
// The comma expression turns the call into an initialiser, so clips register with Assets during
// static initialisation; the constant itself is never read.
const bool kClipLoader [[maybe_unused]] = (Assets::RegisterLoader<AnimationClip>(AnimationClip::Load), true);
}

}  // namespace eng
