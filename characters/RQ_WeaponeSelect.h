#pragma once
// A player's weapon and action wheel.
#include "platform/core/Object.h"

class RQ_InputControl;

class RQ_WeaponeSelect : public eng::Component {
public:
    // Shows (held weapon-wheel action) or hides the wheel for that player.
    void SetVisible(bool visible, RQ_InputControl* in);
};
