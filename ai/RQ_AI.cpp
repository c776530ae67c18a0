#include "ai/RQ_AI.h"

#include "players/RQ_InputControl.h"

void RQ_AI::OnCreate() { input = object()->GetComponent<RQ_InputControl>(); }

bool RQ_AI::isAiRacing() const {
    // The slot holds no driver until a race or traffic puts one in.
    return false;
}

void RQ_AI::CurrentChanged() {
    // Without a driver there is nothing to re-target.
}

QV_COMPONENT(RQ_AI);
