#pragma once
// The engine's clocks. Game time is scaled and freezes at time scale 0; real time is monotonic and
// never stops. Inside a fixed step the game clock reads that step's own time.
#include <cstdint>

namespace eng {

// Source of real time in seconds. The engine reads it once per frame.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

// The host's monotonic clock.
class MonotonicClock : public Clock {
public:
    double Now() const override;
};

// A clock that moves only when told: headless runs and tests, so a run of N frames takes as long
// as the work, never as long as the game time.
class ManualClock : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0;
};

struct Time {
    // Scaled seconds since the start of the run.
    static float Game() { return float(game_); }
    static double GameD() { return game_; }
    // Monotonic seconds since the start of the run (runs while paused).
    static float Real() { return float(RealNow() - realStart_); }
    static double RealD() { return RealNow() - realStart_; }
    static float DeltaTime() { return inFixedStep_ ? fixedStep_ : delta_; }
    static float UnscaledDeltaTime() { return unscaledDelta_; }
    static float FixedStep() { return fixedStep_; }
    static float Scale() { return scale_; }
    static void SetScale(float s) { scale_ = s < 0 ? 0 : s; }
    static int64_t Frame() { return frame_; }
    static bool InFixedStep() { return inFixedStep_; }
    // Local wall clock as 100 ns ticks (for date stamps only; never for waits).
    static int64_t WallTicks();

    // The engine drives these.
    static void Reset(Clock* clock);
    static void SetClock(Clock* clock);
    static Clock* GetClock() { return clock_; }

private:
    friend class Engine;
    static double RealNow();
    static inline double game_ = 0;
    static inline double realStart_ = 0;
    static inline float delta_ = 0;
    static inline float unscaledDelta_ = 0;
    static inline float fixedStep_ = 1.0f / 60.0f;
    static inline float scale_ = 1;
    static inline int64_t frame_ = 0;
    static inline bool inFixedStep_ = false;
    static inline Clock* clock_ = nullptr;
};

}  // namespace eng
