#pragma once
// Editor fields. Each component type (and each nested record it keeps) lists its fields once:
//
//   static void Describe(eng::Fields& f) { Base::Describe(f); f.Add("speed", &Car::speed); }
//
// That one table serves content loading, cloning (copy plus reference remapping) and component
// copies. Scalars come from attributes; records and lists of records from child elements named
// after the field.
#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/FloatText.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/xml/Xml.h"

namespace eng {

class Component;
class SceneObject;
class Transform;


using RefRemap = std::unordered_map<const EngineObject*, EngineObject*>;

// What a field parser may ask of the loader: report errors (the loader adds file and object path),
// defer work until the whole tree exists, and find objects by path or template name.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual void Error(std::string_view message) = 0;
    virtual void Defer(std::function<void()> work) = 0;
    virtual SceneObject* FindObject(std::string_view path) = 0;
};

// Resolves a reference text to the wanted kind (object, transform or a component type).
EngineObject* ResolveRefTarget(SceneObject* obj, const std::type_info& wanted,
                               EngineObject* (*cast)(SceneObject*));

template <class M, class Enable = void>
struct FieldTraits;

struct FieldDesc {
    std::string name;
    bool fromNode = false;  // read from a child element rather than an attribute
    std::function<bool(void* owner, std::string_view text, LoadContext&)> parseText;
    std::function<bool(void* owner, const XmlNode& node, LoadContext&)> parseNode;
    std::function<void(void* dst, const void* src)> copy;
    std::function<void(void* owner, const RefRemap&)> remap;
    std::function<std::string(const void* owner)> format;
    // Set by a range rule: checks the value just loaded, replaces a bad one by the field's default
    // and says why (empty when the value was good).
    std::function<std::string(void* owner)> check;
};

// The range a float content value must lie in; values outside it (and values that are not finite)
// are reported and replaced by the field's default.
struct FloatRange {
    float lo = -3.4e38f, hi = 3.4e38f;
    bool loOpen = false;  // lo itself is outside
    static FloatRange Above(float lo, float hi = 3.4e38f) { return {lo, hi, true}; }
    static FloatRange AtLeast(float lo, float hi = 3.4e38f) { return {lo, hi, false}; }
    bool Holds(float v) const;
    std::string Text() const;  // "above 0", "from 0 to 1"
};

// The rule of one field, added after it: f.Add("mass", &Body::mass_).Range(FloatRange::Above(0), 1).
template <class C, class M>
class FieldRule {
public:
    FieldRule(FieldDesc& d, M C::*member) : d_(d), member_(member) {}
    void Range(FloatRange r, float def)
        requires std::is_same_v<M, float>;
    // Each item in range; a bad item takes the default of its index (the last default beyond).
    void Range(FloatRange r, std::vector<float> defs)
        requires std::is_same_v<M, std::vector<float>>;

private:
    FieldDesc& d_;
    M C::*member_;
};

class Fields {
public:
    template <class C, class M>
    FieldRule<C, M> Add(const char* name, M C::*member) {
        using Tr = FieldTraits<M>;
        FieldDesc d;
        d.name = name;
        d.fromNode = Tr::kNode;
        if constexpr (Tr::kNode) {
            d.parseNode = [member](void* o, const XmlNode& n, LoadContext& ctx) {
                return Tr::ParseNode(n, Get<C>(o)->*member, ctx);
            };
        } else {
            d.parseText = [member](void* o, std::string_view t, LoadContext& ctx) {
                return Tr::Parse(t, Get<C>(o)->*member, ctx);
            };
            d.format = [member](const void* o) { return Tr::Format(Get<C>(const_cast<void*>(o))->*member); };
        }
        d.copy = [member](void* dst, const void* src) {
            Get<C>(dst)->*member = Get<C>(const_cast<void*>(src))->*member;
        };
        if constexpr (Tr::kHasRefs)
            d.remap = [member](void* o, const RefRemap& m) { Tr::Remap(Get<C>(o)->*member, m); };
        list_.push_back(std::move(d));
        return FieldRule<C, M>(list_.back(), member);
    }

    const std::vector<FieldDesc>& List() const { return list_; }
    const FieldDesc* Find(std::string_view name) const;

    // Owners are Component* for component types and the record itself otherwise.
    template <class C>
    static C* Get(void* o);

private:
    std::vector<FieldDesc> list_;
};

// The cached field table of a record type (a struct with a static Describe).
template <class R>
const Fields& RecordFields() {
    static const Fields f = [] {
        Fields t;
        R::Describe(t);
        return t;
    }();
    return f;
}

// Parses a record's attributes and child elements into r; unknown names are reported.
// The attribute "enabled" is left to the caller when skipEnabled is set (components use it).
bool ParseRecord(const Fields& fields, void* owner, const XmlNode& node, LoadContext& ctx,
                 std::string_view ownerName, bool skipEnabled = false);

template <class M>
concept Record = requires(Fields& f) { M::Describe(f); } && !std::is_base_of_v<Component, M>;

// ---- enumerations -----------------------------------------------------------------------------
// QV_ENUM_NAMES(RQ_Cam::Slot, "Near", "Far") gives an enumeration its name table (by value order).
#define QV_ENUM_NAMES(E, ...)                                                \
    inline std::span<const char* const> EnumNamesOf(E) {                    \
        static const char* const names[] = {__VA_ARGS__};                    \
        return names;                                                        \
    }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumNamesOf(e); };

template <NamedEnum E>
std::span<const char* const> EnumNames() {
    return EnumNamesOf(E{});
}
template <NamedEnum E>
std::string EnumName(E e) {
    auto n = EnumNames<E>();
    int i = int(e);
    return i >= 0 && i < int(n.size()) ? std::string(n[i]) : std::to_string(i);
}
template <NamedEnum E>
bool EnumParse(std::string_view text, E& out) {
    auto n = EnumNames<E>();
    for (size_t i = 0; i < n.size(); ++i)
        if (text == n[i]) {
            out = E(i);
            return true;
        }
    int v;
    if (ParseInt(text, v)) {
        out = E(v);
        return true;
    }
    return false;
}

// ---- traits -----------------------------------------------------------------------------------
struct TextTraitBase {
    static constexpr bool kNode = false;
    static constexpr bool kHasRefs = false;
};

template <>
struct FieldTraits<bool> : TextTraitBase {
    static bool Parse(std::string_view t, bool& v, LoadContext&) {
        if (t == "true" || t == "1" || t == "True") v = true;
        else if (t == "false" || t == "0" || t == "False") v = false;
        else return false;
        return true;
    }
    static std::string Format(bool v) { return v ? "true" : "false"; }
};
template <>
struct FieldTraits<int> : TextTraitBase {
    static bool Parse(std::string_view t, int& v, LoadContext&) { return ParseInt(t, v); }
    static std::string Format(int v) { return FormatInt(v); }
};
template <>
struct FieldTraits<float> : TextTraitBase {
    static bool Parse(std::string_view t, float& v, LoadContext&) { return ParseFloat(t, v); }
    static std::string Format(float v) { return FormatFloat(v); }
};
template <>
struct FieldTraits<std::string> : TextTraitBase {
    static bool Parse(std::string_view t, std::string& v, LoadContext&) {
        v = std::string(t);
        return true;
    }
    static std::string Format(const std::string& v) { return v; }
};

bool ParseFloatList(std::string_view t, float* out, int n);
std::string FormatFloatList(const float* v, int n);

template <>
struct FieldTraits<Vec2> : TextTraitBase {
    static bool Parse(std::string_view t, Vec2& v, LoadContext&) { return ParseFloatList(t, &v.x, 2); }
    static std::string Format(const Vec2& v) { return FormatFloatList(&v.x, 2); }
};
template <>
struct FieldTraits<Vec3> : TextTraitBase {
    static bool Parse(std::string_view t, Vec3& v, LoadContext&) { return ParseFloatList(t, &v.x, 3); }
    static std::string Format(const Vec3& v) { return FormatFloatList(&v.x, 3); }
};
template <>
struct FieldTraits<Vec4> : TextTraitBase {
    static bool Parse(std::string_view t, Vec4& v, LoadContext&) { return ParseFloatList(t, &v.x, 4); }
    static std::string Format(const Vec4& v) { return FormatFloatList(&v.x, 4); }
};
// Rotations in content are Euler degrees "x y z".
template <>
struct FieldTraits<Quat> : TextTraitBase {
    static bool Parse(std::string_view t, Quat& v, LoadContext&);
    static std::string Format(const Quat& v);
};
// Colours are "r g b" or "r g b a" in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> : TextTraitBase {
    static bool Parse(std::string_view t, Color& v, LoadContext&);
    static std::string Format(const Color& v) { return FormatFloatList(&v.r, 4); }
};
// Curves are "time value inTangent outTangent; ..." (tangents may be left out: 0).
template <>
struct FieldTraits<AnimationCurve> : TextTraitBase {
    static bool Parse(std::string_view t, AnimationCurve& v, LoadContext&);
    static std::string Format(const AnimationCurve& v);
};

template <NamedEnum E>
struct FieldTraits<E> : TextTraitBase {
    static bool Parse(std::string_view t, E& v, LoadContext&) { return EnumParse(t, v); }
    static std::string Format(E v) { return EnumName(v); }
};

template <class T>
EngineObject* CastTarget(SceneObject* obj);

// A reference is a path inside the content file ("Car/Wheels/FL") or a template name; for a
// component type the first component of that type on the object is taken.
template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr bool kNode = false;
    static constexpr bool kHasRefs = true;
    static bool Parse(std::string_view t, Ref<T>& v, LoadContext& ctx) {
        v = nullptr;
        if (t.empty() || t == "null") return true;
        std::string path(t);
        Ref<T>* slot = &v;
        ctx.Defer([slot, path, &ctx] {
            SceneObject* o = ctx.FindObject(path);
            EngineObject* target = o ? CastTarget<T>(o) : nullptr;
            if (!target) {
                ctx.Error(o ? "reference \"" + path + "\" has no component of the wanted type"
                            : "broken reference \"" + path + "\"");
                return;
            }
            *slot = static_cast<T*>(target);
        });
        return true;
    }
    static std::string Format(const Ref<T>& v);
    static void Remap(Ref<T>& v, const RefRemap& m) {
        if (T* p = v.get()) {
            auto it = m.find(static_cast<const EngineObject*>(p));
            if (it != m.end()) v = static_cast<T*>(it->second);
        }
    }
};

template <class T>
struct FieldTraits<std::shared_ptr<T>> : TextTraitBase {
    static bool Parse(std::string_view t, std::shared_ptr<T>& v, LoadContext& ctx) {
        if (t.empty() || t == "null") {
            v = nullptr;
            return true;
        }
        std::string err;
        v = Assets::Get<T>(t, &err);
        if (!v) ctx.Error("missing asset \"" + std::string(t) + "\": " + err);
        return true;  // reported already; keep loading with no asset
    }
    static std::string Format(const std::shared_ptr<T>& v) { return Assets::NameOf(v); }
};

template <Record R>
struct FieldTraits<R> {
    static constexpr bool kNode = true;
    static constexpr bool kHasRefs = true;
    static bool ParseNode(const XmlNode& n, R& v, LoadContext& ctx) {
        return ParseRecord(RecordFields<R>(), &v, n, ctx, "");
    }
    static void Remap(R& v, const RefRemap& m) {
        for (const FieldDesc& d : RecordFields<R>().List())
            if (d.remap) d.remap(&v, m);
    }
};

// Lists of scalars, references and assets are one attribute with items split by ';'.
// Lists of records are child elements (any name) of the field's element.
bool SplitList(std::string_view t, std::vector<std::string_view>& items);
std::vector<XmlNode> ChildElements(const XmlNode& n);

template <class X>
struct FieldTraits<std::vector<X>> {
    using Item = FieldTraits<X>;
    static constexpr bool kNode = Item::kNode;
    static constexpr bool kHasRefs = Item::kHasRefs;
    static bool Parse(std::string_view t, std::vector<X>& v, LoadContext& ctx)
        requires(!Item::kNode)
    {
        std::vector<std::string_view> items;
        SplitList(t, items);
        v.clear();
        v.resize(items.size());  // sized once: deferred reference fills keep their addresses
        bool ok = true;
        for (size_t i = 0; i < items.size(); ++i) ok = Item::Parse(items[i], v[i], ctx) && ok;
        return ok;
    }
    static std::string Format(const std::vector<X>& v)
        requires(!Item::kNode)
    {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) s += ";";
            if constexpr (std::is_same_v<X, bool>) s += Item::Format(bool(v[i]));
            else s += Item::Format(v[i]);
        }
        return s;
    }
    static bool ParseNode(const XmlNode& n, std::vector<X>& v, LoadContext& ctx)
        requires(Item::kNode)
    {
        auto kids = ChildElements(n);
        v.clear();
        v.resize(kids.size());
        bool ok = true;
        for (size_t i = 0; i < kids.size(); ++i) ok = Item::ParseNode(kids[i], v[i], ctx) && ok;
        return ok;
    }
    static void Remap(std::vector<X>& v, const RefRemap& m) {
        if constexpr (Item::kHasRefs)
            for (auto& x : v) Item::Remap(x, m);
    }
};

template <class C, class M>
void FieldRule<C, M>::Range(FloatRange r, float def)
    requires std::is_same_v<M, float>
{
    M C::*member = member_;
    d_.check = [member, r, def](void* o) -> std::string {
        float& v = Fields::Get<C>(o)->*member;
        if (r.Holds(v)) return {};
        std::string why = FormatFloat(v) + " is not " + r.Text() + "; using " + FormatFloat(def);
        v = def;
        return why;
    };
}

template <class C, class M>
void FieldRule<C, M>::Range(FloatRange r, std::vector<float> defs)
    requires std::is_same_v<M, std::vector<float>>
{
    M C::*member = member_;
    d_.check = [member, r, defs](void* o) -> std::string {
        std::vector<float>& v = Fields::Get<C>(o)->*member;
        std::string why;
        for (size_t i = 0; i < v.size(); ++i) {
            if (r.Holds(v[i])) continue;
            const float def = defs.empty() ? 0.0f : defs[std::min(i, defs.size() - 1)];
            if (!why.empty()) why += ", ";
            why += "item " + std::to_string(i) + " (" + FormatFloat(v[i]) + ") is not " + r.Text() + "; using " +
                   FormatFloat(def);
            v[i] = def;
        }
        return why;
    };
}

template <class C>
C* Fields::Get(void* o) {
    if constexpr (std::is_base_of_v<Component, C>)
        return static_cast<C*>(static_cast<Component*>(o));
    else
        return static_cast<C*>(o);
}

}  // namespace eng
