#pragma once
// The armour shell of a car: while it is on, the car cannot be killed and its body does not dent.
#include "platform/core/Object.h"

class RQ_CarBron : public eng::Component {
public:
    float time_create = 0;  // game ms when the shell went on; 0 while it is off

    // The shell is on.
    bool GetUse() const { return time_create > 0; }
    // Switches the shell off: hidden, the component disabled, time_create 0.
    void DoNotUse();
};
