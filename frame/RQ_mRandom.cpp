/*
 * Draws share one generator, seeded from the clock until Seed replaces it.
 */
#include "frame/RQ_mRandom.h"

eng::IntRandom& RQ_mRandom::rd() {
    static eng::IntRandom r = eng::IntRandom::FromClock();
    return r;
}

int RQ_mRandom::Range(int min, int max) { return rd().Next(min, max); }

void RQ_mRandom::Seed(uint32_t seed) { rd() = eng::IntRandom(seed); }
