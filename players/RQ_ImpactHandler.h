#pragma once
// Base of everything in the world that can be hit: it receives a hit record and may change it for
// the sender (scale the strength, stop the sender's push or its default particles).
#include <cstdint>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_ImpactHandler : public eng::Component {
public:
    enum class Type : int32_t { Impact = 0, Shot = 1, Mine = 2 };

    // Always passed by reference so that the receiver can change it for the sender.
    struct Data {
        eng::Vec3 pos;                   // world point of the hit
        eng::Vec3 dir;                   // direction of the hit (shots); explosions leave it zero
        float impVal = 0;                // strength; a receiver may scale it
        float explosionRad = 0;          // radius of the explosion that caused the hit, metres
        Type type = Type::Impact;
        bool needBodyImpulce = false;    // cleared by a receiver that must not be pushed
        eng::Ref<RQ_Control> whoDidIt;   // the control credited with the hit, may be null
        bool isNeedDefParticles = false; // cleared by a receiver to stop the default particles
    };

    virtual void Impact(Data& data);
};

QV_ENUM_NAMES(RQ_ImpactHandler::Type, "Impact", "Shot", "Mine")
