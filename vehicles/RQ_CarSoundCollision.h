#pragma once
// One voice of the shared pool that plays the collision sounds of cars, with impact particles
// chosen by the strength.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
struct ContactPoint;
}

class RQ_CarControl;

class RQ_CarSoundCollision : public eng::Component {
public:
    eng::Ref<eng::AudioSource> sound;
    float mulVolume = 1;  // the source's volume at creation
    float lastPlay = 0;   // game time of its last use, ms
    float impact = 0;     // not read

    // Every voice.
    static inline std::vector<eng::Ref<RQ_CarSoundCollision>> arr;

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    // The collision sound of a car (the controller calls it on contact enter).
    static void NewImpact(float imp, const eng::ContactPoint& point, RQ_CarControl* car);
};
