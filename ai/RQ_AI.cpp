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

void RQ_AI::InitAiCarTraffic() {
    // The slot has no traffic drivers to put in yet: the lent car stands where it was placed.
}

void RQ_AI::InitAiHumanTraffic() {
    // The slot has no pedestrian driver to put in yet: the pedestrian stands where it was placed.
}

QV_COMPONENT(RQ_AI);
