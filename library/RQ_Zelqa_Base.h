#pragma once
// Scalar helpers.
class RQ_Zelqa_Base {
public:
    RQ_Zelqa_Base() = default;

    // Moves val_from toward val_to by step (plus the remaining distance times mul_dist when
    // mul_dist > 0) without passing it.
    static float FloatStep(float val_from, float val_to, float step, float mul_dist);
    // Screen diagonal in inches.
    static float GetInch();
};
