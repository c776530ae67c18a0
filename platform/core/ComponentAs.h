#pragma once
// A component as one of the engine's component classes, for passes that look for that kind among
// objects' components over and over: the dynamic_cast runs once per dynamic type.
#include <cstdint>
#include <typeinfo>

#include "platform/core/Object.h"

namespace eng {

// c as a T, or null.
template <class T>
T* ComponentAs(Component* c) {
    struct Entry {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    static Entry cache[64];
    if (!c) return nullptr;
    const std::type_info& type = typeid(*c);
    Entry& e = cache[(reinterpret_cast<uintptr_t>(&type) >> 4) & 63];
    if (e.type != &type) {
        e.is = dynamic_cast<T*>(c) != nullptr;
        e.type = &type;
    }
    return e.is ? static_cast<T*>(c) : nullptr;
}

}  // namespace eng
