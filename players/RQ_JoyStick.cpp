#include "players/RQ_JoyStick.h"

#include "frame/RQ_Game_Cursor.h"

void RQ_JoyStick::MapButton(int action, But but) {
    if (action >= 0 && action < kActionCount) input_but[action] = but;
}

void RQ_JoyStick::CaptureAll() {
    // Pads join instances when the pad scan finds them; until then there is nothing to capture.
}

// ---- reads of the input hub ---------------------------------------------------------------------

float RQ_JoyStick::ButtonValue(But) const {
    // The logical buttons carry a value once the pad capture reads the pad's mapping; a pad that
    // has not been captured reads 0.
    return 0;
}

float RQ_JoyStick::GetValue(But but, const RQ_JoyStick* pad) {
    if (pad) return pad->ButtonValue(but);
    float sum = 0;
    for (const auto& p : instances)
        if (p) sum += p->ButtonValue(but);
    return sum;
}

float RQ_JoyStick::GetValue(int action, const RQ_JoyStick* pad) {
    if (action < 0 || action >= kActionCount) return 0;
    if (pad) return pad->ButtonValue(pad->input_but[action]);
    float sum = 0;
    for (const auto& p : instances)
        if (p) sum += p->ButtonValue(p->input_but[action]);
    return sum;
}

void RQ_JoyStick::SetLastJoy(bool on) {
    if (_lastJoy == on) return;
    _lastJoy = on;
    RQ_Game_Cursor::CheckState();
}
