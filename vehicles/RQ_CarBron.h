#pragma once
// The armour shell of a car.
#include "platform/core/Object.h"

class RQ_CarBron : public eng::Component {
public:
    // The shell is on (for a while after it is used); off until then.
    bool GetUse() const { return false; }
};
