#pragma once
// Sparks at a car's contact points: not made yet. Every operation does nothing.
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_CarCollisionParticles : public eng::Component {
public:
    struct CarCollisionParticleElement {
        bool CanUse() const { return false; }
    };

    bool ChechForAddPos(eng::Vec3) const { return false; }
    CarCollisionParticleElement* GetElement() { return nullptr; }
};
