#pragma once
// What the game reads of the player's input: keys, mouse, touches, pads and the cursor. Key codes
// are those of KeyCodes.h; screen positions are pixels with the origin at the bottom-left, y up.
// The state changes once per frame, before any component runs (the input module polls it), so a
// went-down or went-up edge reads true for exactly one frame.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputState.h"
#include "platform/input/KeyCodes.h"

namespace eng {

struct Input {
    static bool GetKey(int code) { return State().GetKey(code); }
    static bool GetKeyDown(int code) { return State().GetKeyDown(code); }
    static bool GetKeyUp(int code) { return State().GetKeyUp(code); }
    // Held or went down: any key, mouse button or pad button.
    static bool AnyKey() { return State().AnyKey(); }
    static bool AnyKeyDown() { return State().AnyKeyDown(); }

    // Mouse buttons 0..6 (0 left, 1 right, 2 middle).
    static bool GetMouseButton(int n) { return Mouse(n) && GetKey(KeyCodes::MouseButton(n)); }
    static bool GetMouseButtonDown(int n) { return Mouse(n) && GetKeyDown(KeyCodes::MouseButton(n)); }
    static bool GetMouseButtonUp(int n) { return Mouse(n) && GetKeyUp(KeyCodes::MouseButton(n)); }
    static Vec2 MousePosition() { return State().MousePosition(); }

    // Named axes of the input configuration: "Mouse X", "Mouse Y" (positive moving up) and
    // "Mouse ScrollWheel" (this frame's motion times 0.1 per pixel or notch), and the raw pad axes
    // "J<pad+1>_Axis_<1..10>" in -1..1 (a pad's hats follow its stick axes, two axes each).
    // Pads are unfiltered, so both forms read the same. An unknown name logs once and reads 0.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name) { return GetAxis(name); }

    // Touches in the order their fingers went down; GetTouch throws std::out_of_range past the end.
    static int TouchCount() { return State().TouchCount(); }
    static Touch GetTouch(int i) { return State().GetTouch(i); }

    // Attached pads by position (a pad keeps its position while attached; a free position reads "").
    static std::vector<std::string> JoystickNames() { return State().PadNames(); }

    static InputState& State() { return InputState::Global(); }

private:
    static bool Mouse(int n) { return n >= 0 && n < KeyCodes::kMouseButtons; }
};

struct Cursor {
    static void SetVisible(bool on) { Input::State().cursorVisible = on; }
    static bool Visible() { return Input::State().cursorVisible; }
    // A locked cursor stays in the window centre; the mouse axes still report motion.
    static void SetLocked(bool on) { Input::State().cursorLocked = on; }
    static bool Locked() { return Input::State().cursorLocked; }
};

}  // namespace eng
