#pragma once
// The damage hub of a car.
#include "platform/core/Math.h"
#include "vehicles/RQ_FixIt.h"

class RQ_CarDamage : public RQ_FixIt {
public:
    // A mine-style dent at a world point; a hub without a deformable body has nothing to dent.
    void Mine(eng::Vec3 pos) { (void)pos; }
    // A rocket's dent at a world point, the normal pointing back along its flight.
    void Roket(eng::Vec3 pos, eng::Vec3 normal) { (void)pos, (void)normal; }
};
