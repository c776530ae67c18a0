/*
 * Turns content text into typed field values and back, and fills whole records from XML elements.
 * ParseRecord drives the loading: it looks up each attribute and child element in a Fields table,
 * calls the parser stored there, then runs the field's range check if it has one. The parsers for
 * rotations, colours, curves and lists are reached through those stored functions. A bad field
 * does not stop the others, so a false result can leave a record partly filled.
 */
#include "platform/core/Fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/xml/Xml.h"

namespace eng {

// The pointer goes into list_, so a later Add to the same table may invalidate it.
const FieldDesc* Fields::Find(std::string_view name) const {
    for (const FieldDesc& d : list_)
        if (d.name == name) return &d;
    return nullptr;
}

// The upper bound is inclusive; NaN and infinities fail even when the range has no limits.
bool FloatRange::Holds(float v) const {
    if (!std::isfinite(v) || v > hi) return false;
    return loOpen ? v > lo : v >= lo;
}

std::string FloatRange::Text() const {
    // A hi at the default limit counts as no upper bound, so only lo is named.
    if (hi >= 3.4e38f) return (loOpen ? "above " : "at least ") + FormatFloat(lo);
    return (loOpen ? "above " + FormatFloat(lo) + " and at most " : "from " + FormatFloat(lo) + " to ") +
           FormatFloat(hi);
}

bool ParseFloatList(std::string_view t, float* out, int n) {
    float tmp[16];
    // Parsing goes through tmp so that out keeps its old values when the text is bad; tmp's size
    // limits n to 16.
    if (n > 16 || !ParseFloats(t, tmp, n)) return false;
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
}

std::string FormatFloatList(const float* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += FormatFloat(v[i]);
    }
    return s;
}

bool FieldTraits<Quat>::Parse(std::string_view t, Quat& v, LoadContext&) {
    Vec3 e;
    if (!ParseFloatList(t, &e.x, 3)) return false;
    v = Quat::Euler(e);
    return true;
}
std::string FieldTraits<Quat>::Format(const Quat& v) {
    Vec3 e = v.EulerAngles();
    return FormatFloatList(&e.x, 3);
}

bool FieldTraits<Color>::Parse(std::string_view t, Color& v, LoadContext&) {
    while (!t.empty() && std::isspace((unsigned char)t.front())) t.remove_prefix(1);
    while (!t.empty() && std::isspace((unsigned char)t.back())) t.remove_suffix(1);
    if (!t.empty() && t[0] == '#') {
        if (t.size() != 7 && t.size() != 9) return false;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = char(std::tolower((unsigned char)c));
            return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        float ch[4] = {0, 0, 0, 1};
        // Each step reads the two digits after i: in "#ff8000", i = 2 reads "80", which is 128,
        // and stores 128/255 in ch[1]. Six digits leave alpha at 1.
        for (size_t i = 0; i + 1 < t.size(); i += 2) {
            int hi = hex(t[i + 1]), lo = i + 2 < t.size() ? hex(t[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            ch[i / 2] = float(hi * 16 + lo) / 255.0f;
        }
        v = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    float c[4] = {0, 0, 0, 1};
    if (ParseFloats(t, c, 4) || ParseFloats(t, c, 3)) {
        v = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

bool FieldTraits<AnimationCurve>::Parse(std::string_view t, AnimationCurve& v, LoadContext&) {
    std::vector<std::string_view> items;
    SplitList(t, items);
    std::vector<Keyframe> keys;
    for (auto item : items) {
        float k[4] = {0, 0, 0, 0};
        if (!ParseFloats(item, k, 4) && !ParseFloats(item, k, 2)) return false;
        keys.push_back({k[0], k[1], k[2], k[3]});
    }
    // Assigned only after every key has parsed, so a bad item leaves the old curve in place. Empty
    // text gives a curve without keys.
    v = AnimationCurve(std::move(keys));
    return true;
}

std::string FieldTraits<AnimationCurve>::Format(const AnimationCurve& v) {
    std::string s;
    for (size_t i = 0; i < v.keys.size(); ++i) {
        if (i) s += "; ";
        const Keyframe& k = v.keys[i];
        float f[4] = {k.time, k.value, k.inTangent, k.outTangent};
        s += FormatFloatList(f, 4);
    }
    return s;
}

// The items are views into t, so its text must outlive them. Blank items are dropped: "a; ;b;"
// gives "a" and "b".
bool SplitList(std::string_view t, std::vector<std::string_view>& items) {
    items.clear();
    while (!t.empty()) {
        size_t semi = t.find(';');
        std::string_view item = t.substr(0, semi);
        while (!item.empty() && std::isspace((unsigned char)item.front())) item.remove_prefix(1);
        while (!item.empty() && std::isspace((unsigned char)item.back())) item.remove_suffix(1);
        if (!item.empty()) items.push_back(item);
        // Without this break, semi + 1 would wrap to 0 after the last item and the loop would
        // never end.
        if (semi == std::string_view::npos) break;
        t.remove_prefix(semi + 1);
    }
    return true;
}

std::vector<XmlNode> ChildElements(const XmlNode& n) { return n.Children(); }

bool ParseRecord(const Fields& fields, void* owner, const XmlNode& node, LoadContext& ctx, std::string_view ownerName,
                 bool skipEnabled) {
    bool ok = true;
    std::string prefix = ownerName.empty() ? node.Name() : std::string(ownerName);
    // A field given twice is reported and its first value kept: parsing it again would refill a
    // list whose items already have reference fills waiting on their addresses.
    std::vector<std::string_view> seen;
    // Attributes and child elements share seen, so a name used once as each also counts as
    // repeated.
    auto repeated = [&](const std::string& name) {
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
            seen.push_back(name);
            return false;
        }
        ctx.Error("field \"" + name + "\": given more than once in " + prefix + "; the first is kept");
        return true;
    };
    const auto attrs = node.Attrs();
    for (auto& [name, value] : attrs) {
        if (skipEnabled && name == "enabled") continue;
        if (repeated(name)) {
            ok = false;
            continue;
        }
        const FieldDesc* d = fields.Find(name);
        // A field that is read from a child element is reported as unknown when it is given as an
        // attribute.
        if (!d || d->fromNode) {
            ctx.Error("field \"" + name + "\": unknown field of " + prefix);
            ok = false;
            continue;
        }
        if (!d->parseText(owner, value, ctx)) {
            ctx.Error("field \"" + name + "\": bad value \"" + value + "\"");
            ok = false;
        } else if (d->check) {
            // The check has already put the default in place when it returns a reason; the record
            // stays usable, but the result becomes false.
            std::string why = d->check(owner);
            if (!why.empty()) {
                ctx.Error("field \"" + name + "\" of " + prefix + ": " + why);
                ok = false;
            }
        }
    }
    const auto children = node.Children();
    std::vector<std::string> childNames;
    // The reserve keeps the strings from moving: seen holds views of them, and a reallocation
    // would leave those views dangling.
    childNames.reserve(children.size());
    for (XmlNode child : children) {
        std::string& name = childNames.emplace_back(child.Name());
        if (name == "object") continue;  // child objects are the loader's business
        if (repeated(name)) {
            ok = false;
            continue;
        }
        const FieldDesc* d = fields.Find(name);
        if (!d || !d->fromNode) {
            ctx.Error("field \"" + name + "\": unknown field of " + prefix);
            ok = false;
            continue;
        }
        // parseNode stands before ok so that it still runs after an earlier failure.
        ok = d->parseNode(owner, child, ctx) && ok;
    }
    return ok;
}

}  // namespace eng
