#pragma once
// Touch helpers.
#include "platform/input/InputState.h"

class RQ_Game_Input {
public:
    // The first current touch with that finger id, or an all-zero touch.
    static eng::Touch TouchByFingerId(int fingerId);
    // Previous minus current distance of touches 0 and 1 while both move (pixels), else 0.
    static float PinchToZoom();
};
