#pragma once
// Build-wide values.
class RQ_Consts {
public:
    RQ_Consts() = default;

    // Development build or editor: developer-only behaviour may run.
    static bool accesToHidden();
    // Ratio of the physics step to a 1/60 s step: 1 at 60 steps per second, 0.5 at 120. Per-step
    // quantities of the wheel model are scaled by it.
    static float fixedDeltaTimeAlphaOf60();
    static void SetfixedDeltaTimeAlphaOf60(float) {}
};
