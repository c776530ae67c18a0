/*
 * Counts the live touch sets and links a set and its player's input to each other.
 */
#include "players/RQ_Touchs.h"

void RQ_Touchs::OnCreate() {
    ++instanceCount;
    counted_ = true;
}

void RQ_Touchs::OnDestroy() {
    // The flag stops a repeated destroy from lowering the count twice.
    if (counted_) --instanceCount;
    counted_ = false;
}

void RQ_Touchs::Init(RQ_InputControl* in) {
    input = in;
    if (in) in->touchs = this;
}

float RQ_Touchs::GetPressedValue(RQ_InputControl::But) const { return 0; }

eng::Vec2 RQ_Touchs::dPadValue() const { return {0, 0}; }

eng::Vec2 RQ_Touchs::camRotVelocity() const { return {0, 0}; }

QV_COMPONENT(RQ_Touchs);
