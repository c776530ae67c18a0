#pragma once
// A weather preset. Presets are not made yet: there is none to change to, so a change that is due
// leaves the weather as the scene sets it.
#include "platform/core/Object.h"

class RQ_Weather : public eng::Component {
public:
    // Called when a lap race starts loading: a new preset when a change is due.
    static void RandomIfNeed();
};
