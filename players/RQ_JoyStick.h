#pragma once
// One attached gamepad seen as 25 logical buttons, each read from a physical button or one half
// of a stick axis according to the pad's mapping.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Fields.h"

class RQ_JoyStick {
public:
    // Logical pad buttons. The _m / _p names are the negative / positive halves of a stick axis;
    // Left, Right, Up, Down are the direction pad.
    enum class But : int32_t {
        Unknown = 0,
        L_Trigger = 1,
        R_Trigger = 2,
        L_Button = 3,
        R_Button = 4,
        L_Stick = 5,
        L_Stick_X_m = 6,
        L_Stick_X_p = 7,
        L_Stick_Y_m = 8,
        L_Stick_Y_p = 9,
        R_Stick = 10,
        R_Stick_X_m = 11,
        R_Stick_X_p = 12,
        R_Stick_Y_m = 13,
        R_Stick_Y_p = 14,
        Back = 15,
        Start = 16,
        A = 17,
        B = 18,
        Y = 19,
        X = 20,
        Left = 21,
        Right = 22,
        Up = 23,
        Down = 24,
        Count = 25,
    };
    static constexpr int kActionCount = 22;  // the input hub's action slots

    // Attached pads in order of discovery.
    static inline std::vector<std::unique_ptr<RQ_JoyStick>> instances;

    // Per input action, the logical button bound to it.
    But input_but[kActionCount] = {};

    // Binds an action slot of this pad to a logical button (the pad-binding settings call it).
    void MapButton(int action, But but);

    // Once per frame from the settings tick: captures every attached pad.
    static void CaptureAll();

    // Read by the input hub. A logical button's value on a pad, or the sum over all attached pads
    // for null; by action, the value of the logical button bound to the action likewise.
    static float GetValue(But but, const RQ_JoyStick* pad);
    static float GetValue(int action, const RQ_JoyStick* pad);
    // The last input came from a pad (the mouse clears it; the cursor service re-decides then).
    static bool lastJoy() { return _lastJoy; }
    static void SetLastJoy(bool on);
    static inline bool _lastJoy = false;

private:
    // This capture's value of a logical button, 0..1.
    float ButtonValue(But but) const;
};

QV_ENUM_NAMES(RQ_JoyStick::But, "Unknown", "L_Trigger", "R_Trigger", "L_Button", "R_Button", "L_Stick",
              "L_Stick_X_m", "L_Stick_X_p", "L_Stick_Y_m", "L_Stick_Y_p", "R_Stick", "R_Stick_X_m", "R_Stick_X_p",
              "R_Stick_Y_m", "R_Stick_Y_p", "Back", "Start", "A", "B", "Y", "X", "Left", "Right", "Up", "Down",
              "Count")
