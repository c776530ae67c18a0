#pragma once
// The shared random numbers of spawning and looks.
#include <optional>

#include "platform/core/Random.h"

class RQ_mRandom {
public:
    // min included, max excluded (min when max <= min); from one generator seeded at first use
    // from the clock (or the run's seed).
    static int Range(int min, int max);
    // Both ends included; the engine's own float source.
    static float Range(float min, float max) { return eng::Random::Range(min, max); }
    // Starts the integer generator afresh from seed (a run that is played again from its start).
    static void Seed(uint32_t seed);

private:
    static eng::IntRandom& rd();
};
