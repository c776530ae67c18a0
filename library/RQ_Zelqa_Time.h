#pragma once
// The game's clocks, all in float milliseconds.
//   Game          scaled game time (stands still at time scale 0), read fresh at every call.
//   GameThisFrame Game latched by the scene root at the start of every frame and physics step.
//   Ms / Total    real time since the first use of the class; keeps running while paused.
// Ms reads the engine's monotonic real clock, so clock or time-zone changes never move it.
#include <cstdint>

class RQ_Zelqa_Time {
public:
    RQ_Zelqa_Time() = default;

    // Real clock at the first use of the class, in 100 ns ticks.
    static inline int64_t initMs = 0;
    // Written only by the scene root through LatchStep / LatchFrame.
    static inline float GameThisFrame = 0;
    // Frame counter, incremented only by LatchFrame.
    static inline uint32_t curFrameID = 0;

    static float Game();
    static void SetGame(float) {}
    static float Ms();
    static void SetMs(float) {}
    static float Total() { return Ms(); }
    static void SetTotal(float) {}

    // More than ms have passed on GameThisFrame since `since`. The clock holds float milliseconds,
    // so a difference within 0.01 ms of ms does not count as more: a wait of whole frames or steps
    // ends on the same frame every run.
    static bool GamePassed(float since, float ms) { return GameThisFrame - since > ms + 0.01f; }

    // Start of a physics step: GameThisFrame := Game.
    static void LatchStep();
    // Start of a frame: GameThisFrame := Game and the frame counter moves on by one.
    static void LatchFrame();

private:
    static void EnsureInit();
    static int64_t RealTicks();
    static inline bool initDone_ = false;
};
