#pragma once
// The one key-code space of the engine: keyboard keys by their classic numbering, then mouse
// buttons, then pad buttons. Every code has one fixed name used for saving and parsing bindings.
//
//   8 Backspace, 13 Return, 27 Escape, 32 Space, 48-57 Alpha0-9, 96 BackQuote, 97-122 A-Z,
//   256-272 keypad, 273-276 arrows, 282-296 F1-F15, 303/304 shifts, 305/306 controls, 307/308 alts,
//   323-329 Mouse0-6, 330 + n JoystickButton<n> (the n-th button of any pad),
//   350 + 20 x pad + n Joystick<pad+1>Button<n> (pads counted from 0 in codes, from 1 in names).
#include <string>
#include <string_view>

namespace eng {

namespace KeyCode {
constexpr int None = 0;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Alpha0 = 48;
constexpr int BackQuote = 96;
constexpr int A = 97;
constexpr int Z = 122;
constexpr int Delete = 127;
constexpr int Keypad0 = 256;
constexpr int KeypadEnter = 271;
constexpr int UpArrow = 273;
constexpr int DownArrow = 274;
constexpr int RightArrow = 275;
constexpr int LeftArrow = 276;
constexpr int F1 = 282;
constexpr int RightShift = 303;
constexpr int LeftShift = 304;
constexpr int RightControl = 305;
constexpr int LeftControl = 306;
constexpr int RightAlt = 307;
constexpr int LeftAlt = 308;
constexpr int Mouse0 = 323;
constexpr int JoystickButton0 = 330;
constexpr int Joystick1Button0 = 350;
}  // namespace KeyCode

struct KeyCodes {
    static constexpr int kMaxPads = 8;
    static constexpr int kPadButtons = 20;
    static constexpr int kMouseButtons = 7;
    // Codes run from 0 to kCount - 1.
    static constexpr int kCount = KeyCode::Joystick1Button0 + kMaxPads * kPadButtons;

    // The fixed name of a code; empty for a number that names no key.
    static std::string_view Name(int code);
    // Exact, case-sensitive; false (code untouched) for an unlisted name.
    static bool Parse(std::string_view name, int& code);

    static constexpr int MouseButton(int n) { return KeyCode::Mouse0 + n; }
    static constexpr int AnyPadButton(int n) { return KeyCode::JoystickButton0 + n; }
    static constexpr int PadButton(int pad, int n) { return KeyCode::Joystick1Button0 + kPadButtons * pad + n; }
    static constexpr bool IsMouseButton(int code) { return code >= KeyCode::Mouse0 && code < KeyCode::Mouse0 + kMouseButtons; }
};

}  // namespace eng
