/*
 * Converts the engine's clocks to milliseconds; the public clock calls run EnsureInit first, so
 * real time counts from the first of them.
 */
#include "library/RQ_Zelqa_Time.h"

#include <cmath>

#include "platform/core/Time.h"

int64_t RQ_Zelqa_Time::RealTicks() { return int64_t(std::llround(eng::Time::RealD() * 1e7)); }

void RQ_Zelqa_Time::EnsureInit() {
    if (initDone_) return;
    initDone_ = true;
    initMs = RealTicks();
    GameThisFrame = eng::Time::Game() * 1000.0f;
}

float RQ_Zelqa_Time::Game() {
    EnsureInit();
    return eng::Time::Game() * 1000.0f;
}

float RQ_Zelqa_Time::Ms() {
    EnsureInit();
    // Subtracting whole ticks before the float conversion keeps short intervals exact: 15,000,000
    // ticks give 1500 ms.
    int64_t ticks = RealTicks() - initMs;
    return float(double(ticks) / 10000.0);
}

void RQ_Zelqa_Time::LatchStep() { GameThisFrame = Game(); }

void RQ_Zelqa_Time::LatchFrame() {
    GameThisFrame = Game();
    ++curFrameID;
}
