#include "platform/ui/UiLookup.h"

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace eng::ui {

namespace {

enum : uint8_t { kCanvas = 1, kRect = 2, kGraphic = 4 };

// By the type record of the component's own type: every component of that type is what the first
// one seen of it is (two records of one type only give two entries).
uint8_t KindsOf(Component* c) {
    // A small table by the record's address in front of the map: the few types of a UI tree
    // answer from it, several times per element and frame.
    struct Recent {
        const std::type_info* type = nullptr;
        uint8_t kinds = 0;
    };
    static Recent recent[64];
    static std::unordered_map<const std::type_info*, uint8_t> known;
    const std::type_info* type = &typeid(*c);
    Recent& r = recent[(reinterpret_cast<uintptr_t>(type) >> 3) & 63];
    if (r.type == type) return r.kinds;
    uint8_t k = 0;
    if (auto it = known.find(type); it != known.end()) {
        k = it->second;
    } else {
        if (dynamic_cast<Canvas*>(c)) k |= kCanvas;
        if (dynamic_cast<RectTransform*>(c)) k |= kRect;
        if (dynamic_cast<Graphic*>(c)) k |= kGraphic;
        known.emplace(type, k);
    }
    r.type = type;
    r.kinds = k;
    return k;
}

// The first live component of the object of that kind.
template <class T>
T* FirstOfKind(const SceneObject* o, uint8_t kind) {
    for (Component* c : o->components())
        if (!c->IsDestroyed() && (KindsOf(c) & kind)) return static_cast<T*>(c);
    return nullptr;
}

}  // namespace

Canvas* FindCanvas(const SceneObject* o) { return FirstOfKind<Canvas>(o, kCanvas); }

RectTransform* FindRect(const SceneObject* o) { return FirstOfKind<RectTransform>(o, kRect); }

Graphic* AsGraphic(Component* c) { return c && (KindsOf(c) & kGraphic) ? static_cast<Graphic*>(c) : nullptr; }

}  // namespace eng::ui
