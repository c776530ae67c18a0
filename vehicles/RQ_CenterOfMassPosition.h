#pragma once
// Sets the centre of mass of the rigid body on the same object from editor data.
#include "platform/core/Fields.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_CenterOfMassPosition : public eng::Component {
public:
    eng::Vec3 CenterOfMass;  // body-local

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("CenterOfMass", &RQ_CenterOfMassPosition::CenterOfMass);
    }

    void OnEnable() override;
    void OnStart() override;

private:
    void Apply(bool warn);
};
