#pragma once
// The game's virtual-reality state.
#include "platform/core/App.h"
#include "platform/core/Math.h"

namespace eng {
class Transform;
namespace ui {
class Canvas;
}
}  // namespace eng

class RQ_Game_VR {
public:
    // The VR view shows the game on a virtual screen rather than around the player.
    static inline bool virtualScreen = false;
    // The last head-gaze ray, kept for the UI pointer helpers.
    static inline eng::Ray lastCamRay;
    static bool isVrMode() { return eng::Vr::Enabled(); }
    static bool isVirtualScreen() { return eng::Vr::Enabled() && virtualScreen; }
    static bool isVrNoVirtualScreen() { return eng::Vr::Enabled() && !virtualScreen; }

    // Places a HUD or menu canvas for the current view: without VR it is a screen overlay. (The
    // placements in a headset come with VR output.)
    static void UpToVr(eng::ui::Canvas* canvas, bool isMenu = false);
    // Every UI graphic under tr, inactive ones included, gets the scene root's UI material without
    // depth test, so the UI draws over the world in VR.
    static void ApplyNoZTestMat(eng::Transform* tr);
};
