#pragma once
// Helpers over the game's named enumerations (those with a QV_ENUM_NAMES table).
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Fields.h"

class RQ_Game_Enum {
public:
    // Every value of T in declaration order.
    template <eng::NamedEnum T>
    static std::vector<T> GetValues() {
        auto names = eng::EnumNames<T>();
        std::vector<T> v;
        v.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i) v.push_back(T(i));
        return v;
    }

    // The names of every value in declaration order.
    template <eng::NamedEnum T>
    static std::vector<std::string> GetStringValues() {
        auto names = eng::EnumNames<T>();
        return std::vector<std::string>(names.begin(), names.end());
    }

    // The value whose name matches, ignoring case; throws when no value has that name.
    template <eng::NamedEnum T>
    static T Parse(std::string_view text) {
        auto names = eng::EnumNames<T>();
        for (size_t i = 0; i < names.size(); ++i)
            if (EqualsIgnoreCase(names[i], text)) return T(i);
        throw std::invalid_argument("Requested value '" + std::string(text) + "' was not found.");
    }

    // The first value whose name equals the text exactly; def for an empty text or no match.
    template <eng::NamedEnum T>
    static T ToEnum(std::string_view text, T def) {
        if (text.empty()) return def;
        auto names = eng::EnumNames<T>();
        for (size_t i = 0; i < names.size(); ++i)
            if (text == names[i]) return T(i);
        return def;
    }

    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};
