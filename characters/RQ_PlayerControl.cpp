#include "characters/RQ_PlayerControl.h"

void RQ_PlayerControl::ResetAll(const std::string&) {
    // The character carries no animation state yet: there is nothing to reset.
}

QV_COMPONENT(RQ_PlayerControl);
