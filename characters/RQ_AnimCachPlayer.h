#pragma once
// Base of the state behaviours of a person's animation states: finds the person once.
#include "platform/animation/StateBehaviour.h"
#include "platform/core/Handle.h"

class RQ_PlayerControl;

class RQ_AnimCachPlayer : public eng::StateBehaviour {
public:
    eng::Ref<RQ_PlayerControl> player;

    // The person on the state machine's object (or above it), cached after the first call.
    RQ_PlayerControl* GetPlayer(eng::Animator& animator);

private:
    bool searched_ = false;
};
