/*
 * Every draw through Random advances one shared generator, which InitState and SetRunSeed restart,
 * so results depend on call order, whereas an IntRandom advances only its own state.
 */
#include "platform/core/Random.h"

#include <chrono>

namespace eng {

namespace {
std::mt19937& FloatSource() {
    static std::mt19937 g(12345u);
    return g;
}
}  // namespace

// The distribution excludes its upper bound, so the float just above 1 is passed to make 1 itself
// reachable.
float Random::Value() { return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(FloatSource()); }

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    return min + (max - min) * Value();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(FloatSource());
}

void Random::InitState(uint32_t seed) { FloatSource().seed(seed); }

void Random::SetRunSeed(uint32_t seed) {
    hasRunSeed_ = true;
    runSeed_ = seed;
    InitState(seed);
}

IntRandom IntRandom::FromClock() {
    // Generators made under the same run seed start in the same state and so repeat the same
    // sequence.
    if (Random::HasRunSeed()) return IntRandom(Random::RunSeed());
    auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    return IntRandom(uint32_t(t ^ (t >> 32)));
}

int IntRandom::Next(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(gen_);
}

double IntRandom::NextDouble() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }

}  // namespace eng
