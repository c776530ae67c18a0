/*
 * Turns an animation curve into C++ source and writes it to the log as one message, with each
 * float passed through Literal.
 */
#include "library/RQ_Zelqa_Curve.h"

#include <cmath>

#include "platform/core/FloatText.h"
#include "platform/core/Log.h"

namespace {
std::string Literal(float v) {
    if (std::isinf(v)) return v > 0 ? "eng::kInfinity" : "-eng::kInfinity";
    std::string t = eng::FormatFloat(v);
    // A whole number such as 1 needs the ".0", since 1f is not a valid C++ literal while 1e+10f
    // is.
    if (t.find_first_of(".e") == std::string::npos) t += ".0";
    return t + "f";
}
}  // namespace

void RQ_Zelqa_Curve::PrintCreateInfo(const eng::AnimationCurve& curve, std::string_view name) {
    // name becomes the variable name in the generated text, so it has to be a valid identifier.
    std::string n(name);
    std::string s = "// " + n + ": " + std::to_string(curve.length()) + " keys\n";
    s += "eng::AnimationCurve " + n + "(std::vector<eng::Keyframe>{\n";
    for (const eng::Keyframe& k : curve.keys) {
        // The engine's keys carry free tangents only: tangent mode 0.
        s += "    {" + Literal(k.time) + ", " + Literal(k.value) + ", " + Literal(k.inTangent) + ", " +
             Literal(k.outTangent) + "},  // tangent mode 0\n";
    }
    s += "});";
    eng::Log::Info(s);
}
