#pragma once
// The game's virtual-reality state.
#include "platform/core/App.h"
#include "platform/core/Math.h"

class RQ_Game_VR {
public:
    // The VR view shows the game on a virtual screen rather than around the player.
    static inline bool virtualScreen = false;
    // The last head-gaze ray, kept for the UI pointer helpers.
    static inline eng::Ray lastCamRay;
    static bool isVrMode() { return eng::Vr::Enabled(); }
    static bool isVirtualScreen() { return eng::Vr::Enabled() && virtualScreen; }
    static bool isVrNoVirtualScreen() { return eng::Vr::Enabled() && !virtualScreen; }
};
