#pragma once
// The frame-rate overlay, shown while the ShowFPS setting is on.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_Game_FPS : public eng::Component {
public:
    static inline eng::Ref<RQ_Game_FPS> me;
    static bool isVisible() { return isVisible_; }
    // Shows or hides the overlay's object when one exists.
    static void SetVisible(bool on);

private:
    static inline bool isVisible_ = false;
};
