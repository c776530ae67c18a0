/*
 * Finds touches by finger id and turns the motion of two fingers into a signed zoom amount.
 */
#include "frame/RQ_Game_Input.h"

#include "platform/input/Input.h"

eng::Touch RQ_Game_Input::TouchByFingerId(int fingerId) {
    for (const eng::Touch& t : eng::Input::State().Touches())
        if (t.fingerId == fingerId) return t;
    eng::Touch none;
    none.fingerId = 0;
    none.position = {0, 0};
    none.deltaPosition = {0, 0};
    none.phase = eng::TouchPhase::Began;
    none.tapCount = 0;
    return none;
}

float RQ_Game_Input::PinchToZoom() {
    if (eng::Input::TouchCount() < 2) return 0;
    const eng::Touch a = eng::Input::GetTouch(0);
    const eng::Touch b = eng::Input::GetTouch(1);
    if (a.phase != eng::TouchPhase::Moved || b.phase != eng::TouchPhase::Moved) return 0;
    // Taking away each delta gives the positions before this movement.
    const float before = eng::Vec2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    const float now = eng::Vec2::Distance(a.position, b.position);
    // Fingers spreading from 100 to 120 pixels apart give -20; closing again gives 20.
    return before - now;
}
