/*
 * Publishes the scene's shared person data through a static handle and turns a walking speed value
 * into a forward speed factor.
 */
#include "characters/RQ_PlayerGlobalData.h"

#include <algorithm>

#include "platform/core/Log.h"

void RQ_PlayerGlobalData::OnCreate() { me = this; }

void RQ_PlayerGlobalData::OnDestroy() {
    // Another instance may have taken the handle since, so only its current holder clears it.
    if (me.get() == this) me = nullptr;
}

float RQ_PlayerGlobalData::SpeedFactor(float up_speed) {
    if (RQ_PlayerGlobalData* g = me.get(); g && g->speedCurve.length() > 0) return g->speedCurve.Evaluate(up_speed);
    eng::Log::WarningOnce("No RQ_PlayerGlobalData in the scene: people walk on the default speed curve");
    if (up_speed <= 1.1f) return std::max(up_speed, 0.0f) * (0.025f / 1.1f);
    // A value of 3.05 lies halfway between walk and run and gives 0.0625.
    return std::min(0.025f + (up_speed - 1.1f) * (0.075f / 3.9f), 0.1f);
}

QV_COMPONENT(RQ_PlayerGlobalData);
