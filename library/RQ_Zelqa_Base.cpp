/*
 * Steps a value toward a target and measures the screen diagonal.
 */
#include "library/RQ_Zelqa_Base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/App.h"

float RQ_Zelqa_Base::FloatStep(float val_from, float val_to, float step, float mul_dist) {
    // From 0 to 10 with step 1 and mul_dist 0.1, s is 1 + 10 * 0.1 = 2, so the result is 2; the
    // min below keeps a long step from passing val_to.
    float s = step;
    if (mul_dist > 0) s += std::fabs(val_from - val_to) * mul_dist;
    if (val_from < val_to) return val_from + std::min(val_to - val_from, s);
    if (val_from > val_to) return val_from - std::min(val_from - val_to, s);
    return val_to;
}

float RQ_Zelqa_Base::GetInch() {
    int32_t w = eng::App::ScreenWidth(), h = eng::App::ScreenHeight();
    int32_t sq = w * w + h * h;
    return std::sqrt(float(sq)) / eng::App::Dpi();
}
