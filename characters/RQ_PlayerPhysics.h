#pragma once
// The on-foot physics of a person.
#include "platform/core/Object.h"

class RQ_PlayerPhysics : public eng::Component {
public:
    // The person flies out through the windscreen of the car it sits in; a person who is not
    // seated has nothing to leave.
    void ExitTrougtWindow() {}
};
