#pragma once
// The on-foot character.
#include <string>

#include "players/RQ_Control.h"

class RQ_PlayerControl : public RQ_Control {
public:
    // Back to a plain animation state with the named animation bool set.
    virtual void ResetAll(const std::string& animBool);
};
