#pragma once
// Tuning of a car's wheels: suspension travel, spring, damper and tyre grip. One per car root or
// per wheel.
#include "platform/core/Object.h"

class RQ_ParamWheel : public eng::Component {
public:
    float susp_cm = 14;        // suspension travel, cm
    float stiffness = 0.115f;  // spring factor
    float damper = 0.13f;      // damper factor
    float stabilizer = 0.35f;  // anti-roll setting (not used by the model)
    float friction = 1.8f;     // tyre grip factor

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        using R = eng::FloatRange;
        f.Add("susp_cm", &RQ_ParamWheel::susp_cm).Range(R::Above(0), 14);
        f.Add("stiffness", &RQ_ParamWheel::stiffness).Range(R::AtLeast(0), 0.115f);
        f.Add("damper", &RQ_ParamWheel::damper).Range(R::AtLeast(0), 0.13f);
        f.Add("stabilizer", &RQ_ParamWheel::stabilizer);
        f.Add("friction", &RQ_ParamWheel::friction).Range(R::AtLeast(0), 1.8f);
    }
};
