#pragma once
// The engine's own input state, built from events: keys (keyboard, mouse and pad buttons in the one
// code space of KeyCodes.h), the mouse, touches and pads. The platform backend feeds it from SDL;
// tests and input scripts feed it the same way. NewFrame() starts a frame: the went-down and
// went-up edges and the motion deltas of the previous frame are cleared, so every edge is seen for
// exactly one frame.
#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCodes.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // pixels, origin bottom-left, y up
    Vec2 deltaPosition;  // movement this frame
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

class InputState {
public:
    static constexpr int kPadAxes = 10;
    // Taps: a touch beginning this close to where and when the last one ended counts one more tap.
    static constexpr double kTapSeconds = 0.3;
    static constexpr float kTapPixels = 40.0f;

    // The state the game reads (the input module feeds it).
    static InputState& Global();

    void Reset();
    // Starts a frame: clears the edges and deltas of the previous one, retires ended touches and
    // marks the remaining ones stationary.
    void NewFrame();

    // ---- events --------------------------------------------------------------------------------
    // Keyboard keys and mouse buttons by code (pad buttons go through PadButton).
    void KeyEvent(int code, bool down);
    // Absolute mouse position in pixels (bottom-left origin); the move adds to this frame's motion.
    void MouseMoveTo(Vec2 pos, bool addMotion = true);
    // Relative motion in pixels (y up) without a new position (locked cursor).
    void MouseMotion(Vec2 delta);
    void MouseScroll(float notches);
    // A finger event (now = real seconds, for tap counting). Began makes the touch, Moved and
    // Stationary update it, Ended and Cancelled finish it (it stays listed for that frame).
    void TouchEvent(int fingerId, TouchPhase phase, Vec2 pos, double now);
    // Attaches a pad in the first free position; -1 when every position is taken.
    int PadAttach(std::string name);
    void PadDetach(int pad);
    // Raw pad input: button n of pad, axis (0-based, hats after the stick axes) in -1..1.
    void PadButton(int pad, int n, bool down);
    void PadAxis(int pad, int axis, float value);

    // ---- queries -------------------------------------------------------------------------------
    bool GetKey(int code) const { return Valid(code) && held_[code]; }
    bool GetKeyDown(int code) const { return Valid(code) && down_[code]; }
    bool GetKeyUp(int code) const { return Valid(code) && up_[code]; }
    bool AnyKey() const { return held_.any(); }
    bool AnyKeyDown() const { return down_.any(); }

    Vec2 MousePosition() const { return mousePos_; }
    Vec2 MouseDelta() const { return mouseDelta_; }
    float ScrollDelta() const { return scroll_; }

    int TouchCount() const { return int(touches_.size()); }
    // In the order the fingers went down.
    const Touch& GetTouch(int i) const { return touches_.at(size_t(i)); }
    const std::vector<Touch>& Touches() const { return touches_; }

    // Names of the pads by position; a free position reads "" (trailing free ones are left out).
    std::vector<std::string> PadNames() const;
    bool PadAttached(int pad) const { return pad >= 0 && pad < KeyCodes::kMaxPads && pads_[pad].attached; }
    float PadAxisValue(int pad, int axis) const;

    // Named axes: "Mouse X", "Mouse Y", "Mouse ScrollWheel", "J<pad+1>_Axis_<1..10>". known is
    // false for any other name.
    float Axis(std::string_view name, bool* known = nullptr) const;

    // Cursor wishes (the backend applies them to the window).
    bool cursorVisible = true;
    bool cursorLocked = false;

    // Counts of events taken since Reset (input scripts report them).
    int64_t EventCount() const { return events_; }

private:
    struct Pad {
        bool attached = false;
        std::string name;
        std::array<bool, KeyCodes::kPadButtons> buttons{};
        std::array<float, kPadAxes> axes{};
    };
    struct OpenTouch {
        bool pendingEnd = false;
        TouchPhase endPhase = TouchPhase::Ended;
        Vec2 endPos;
    };
    static bool Valid(int code) { return code >= 0 && code < KeyCodes::kCount; }
    void SetHeld(int code, bool down);
    void UpdateAnyPadButton(int n);
    int FindTouch(int fingerId) const;

    std::bitset<KeyCodes::kCount> held_, down_, up_;
    Vec2 mousePos_;
    Vec2 mouseDelta_;
    float scroll_ = 0;
    std::vector<Touch> touches_;
    std::vector<OpenTouch> touchExtra_;  // parallel to touches_
    bool haveLastTap_ = false;
    double lastTapEnd_ = 0;
    Vec2 lastTapPos_;
    int lastTapCount_ = 0;
    std::array<Pad, KeyCodes::kMaxPads> pads_{};
    int64_t events_ = 0;
};

}  // namespace eng
