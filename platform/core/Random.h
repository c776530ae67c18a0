#pragma once
// Random numbers: the engine's float source, and seeded integer generators. A run's --seed fixes
// both (generators "seeded from the clock" then take the run's seed).
#include <cstdint>
#include <random>

namespace eng {

struct Random {
    // [0, 1]
    static float Value();
    // Both ends included.
    static float Range(float min, float max);
    // Upper bound excluded.
    static int Range(int min, int max);
    static void InitState(uint32_t seed);
    static void SetRunSeed(uint32_t seed);
    static bool HasRunSeed() { return hasRunSeed_; }
    static uint32_t RunSeed() { return runSeed_; }

private:
    static inline bool hasRunSeed_ = false;
    static inline uint32_t runSeed_ = 0;
};

// An integer generator with its own state.
class IntRandom {
public:
    explicit IntRandom(uint32_t seed) : gen_(seed) {}
    // Seeded from the real clock, or from the run's seed when one is set.
    static IntRandom FromClock();
    // [min, max), min when max <= min.
    int Next(int min, int max);
    int Next(int max) { return Next(0, max); }
    double NextDouble();

private:
    std::mt19937 gen_;
};

}  // namespace eng
