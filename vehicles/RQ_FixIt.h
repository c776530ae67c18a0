#pragma once
// Base of every repairable car component (damage hub, hinged parts, lights, windows).
#include "platform/core/Object.h"

class RQ_FixIt : public eng::Component {
public:
    // Restores the part; nothing in the base.
    virtual void Fix() {}
};
