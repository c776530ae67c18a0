#pragma once
// One voice of the shared pool of positional body-impact sounds. Each voice plays a range of
// impact strengths; strong impacts also play an impact effect.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_PlayerSoundCollision : public eng::Component {
public:
    eng::Ref<eng::AudioSource> sound;
    float impactMin = 0;
    float impactMax = 100000;
    float lastPlay = 0;    // game ms
    float mulVolume = 1;   // the source's volume at creation

    static inline std::vector<eng::Ref<RQ_PlayerSoundCollision>> arr;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("impactMin", &RQ_PlayerSoundCollision::impactMin);
        f.Add("impactMax", &RQ_PlayerSoundCollision::impactMax);
    }

    void OnCreate() override;
    void OnDestroy() override;

    // A body impact of strength s at point on a person (contacts and hits call it).
    static void NewImpact(float s, eng::Vec3 point, RQ_Control* person);
    // Which of the three impact effects a strength plays (-1: none).
    static int EffectIndex(float s);
};
