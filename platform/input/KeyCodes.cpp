/*
 * Builds one table of key names on the first lookup, leaves it constant afterwards, and answers
 * from it in both directions. Name indexes an array by code, while Parse searches a hash map
 * filled from that same array, so a name read back gives the code it came from. The literal
 * numbers here must stay in step with the constants in KeyCodes.h.
 */
#include "platform/input/KeyCodes.h"

#include <array>
#include <unordered_map>

namespace eng {

namespace {

struct Table {
    std::array<std::string, KeyCodes::kCount> names;
    // The keys are views into the strings of names, so those strings must not be changed or moved
    // once this map is filled.
    std::unordered_map<std::string_view, int> byName;

    // The code is not range-checked; callers must keep it within 0 to kCount - 1.
    void Set(int code, std::string name) { names[code] = std::move(name); }

    Table() {
        Set(0, "None");
        Set(8, "Backspace");
        Set(9, "Tab");
        Set(12, "Clear");
        Set(13, "Return");
        Set(19, "Pause");
        Set(27, "Escape");
        Set(32, "Space");
        Set(33, "Exclaim");
        Set(34, "DoubleQuote");
        Set(35, "Hash");
        Set(36, "Dollar");
        Set(38, "Ampersand");
        Set(39, "Quote");
        Set(40, "LeftParen");
        Set(41, "RightParen");
        Set(42, "Asterisk");
        Set(43, "Plus");
        Set(44, "Comma");
        Set(45, "Minus");
        Set(46, "Period");
        Set(47, "Slash");
        for (int i = 0; i < 10; ++i) Set(48 + i, "Alpha" + std::to_string(i));
        Set(58, "Colon");
        Set(59, "Semicolon");
        Set(60, "Less");
        Set(61, "Equals");
        Set(62, "Greater");
        Set(63, "Question");
        Set(64, "At");
        Set(91, "LeftBracket");
        Set(92, "Backslash");
        Set(93, "RightBracket");
        Set(94, "Caret");
        Set(95, "Underscore");
        Set(96, "BackQuote");
        // Letter codes follow the lower-case characters but carry upper-case names: 97 is "A", and
        // 65 to 90 stay unnamed.
        for (int i = 0; i < 26; ++i) Set(97 + i, std::string(1, char('A' + i)));
        Set(127, "Delete");
        for (int i = 0; i < 10; ++i) Set(256 + i, "Keypad" + std::to_string(i));
        Set(266, "KeypadPeriod");
        Set(267, "KeypadDivide");
        Set(268, "KeypadMultiply");
        Set(269, "KeypadMinus");
        Set(270, "KeypadPlus");
        Set(271, "KeypadEnter");
        Set(272, "KeypadEquals");
        Set(273, "UpArrow");
        Set(274, "DownArrow");
        Set(275, "RightArrow");
        Set(276, "LeftArrow");
        Set(277, "Insert");
        Set(278, "Home");
        Set(279, "End");
        Set(280, "PageUp");
        Set(281, "PageDown");
        for (int i = 0; i < 15; ++i) Set(282 + i, "F" + std::to_string(i + 1));
        Set(300, "Numlock");
        Set(301, "CapsLock");
        Set(302, "ScrollLock");
        Set(303, "RightShift");
        Set(304, "LeftShift");
        Set(305, "RightControl");
        Set(306, "LeftControl");
        Set(307, "RightAlt");
        Set(308, "LeftAlt");
        Set(309, "RightMeta");
        Set(310, "LeftMeta");
        Set(311, "LeftSuper");
        Set(312, "RightSuper");
        Set(313, "AltGr");
        Set(315, "Help");
        Set(316, "Print");
        Set(317, "SysReq");
        Set(318, "Break");
        Set(319, "Menu");
        for (int i = 0; i < KeyCodes::kMouseButtons; ++i) Set(KeyCodes::MouseButton(i), "Mouse" + std::to_string(i));
        // Pad 1, button 3 gets 350 + 20 + 3 = 373 and the name Joystick2Button3. The any-pad block
        // ends at 349, right below the first pad's.
        for (int n = 0; n < KeyCodes::kPadButtons; ++n) {
            Set(KeyCodes::AnyPadButton(n), "JoystickButton" + std::to_string(n));
            for (int p = 0; p < KeyCodes::kMaxPads; ++p)
                Set(KeyCodes::PadButton(p, n), "Joystick" + std::to_string(p + 1) + "Button" + std::to_string(n));
        }
        // Must run after the last Set, when the strings are final. Gaps such as 37 have no name
        // and get no entry.
        for (int c = 0; c < KeyCodes::kCount; ++c)
            if (!names[c].empty()) byName.emplace(names[c], c);
    }
};

const Table& Names() {
    static const Table t;
    return t;
}

}  // namespace

// The view points into the static table, so callers may keep it while the program runs.
std::string_view KeyCodes::Name(int code) {
    if (code < 0 || code >= kCount) return {};
    return Names().names[code];
}

bool KeyCodes::Parse(std::string_view name, int& code) {
    const auto& m = Names().byName;
    auto it = m.find(name);
    if (it == m.end()) return false;
    code = it->second;
    return true;
}

}  // namespace eng
