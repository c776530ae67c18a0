#pragma once
// Curve helpers for developers.
#include <string>
#include <string_view>

#include "platform/core/Math.h"

class RQ_Zelqa_Curve {
public:
    // Logs the curve as source text that rebuilds it: key count, then per key time, value,
    // in-tangent, out-tangent and tangent mode.
    static void PrintCreateInfo(const eng::AnimationCurve& curve, std::string_view name);
};
