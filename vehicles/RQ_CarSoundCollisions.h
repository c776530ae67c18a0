#pragma once
// A car's own table of collision sounds by strength threshold.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_CarSoundCollisions : public eng::Component {
public:
    struct CollisionSound {
        eng::Ref<eng::AudioSource> sound;
        float impact = 0;  // threshold

        static void Describe(eng::Fields& f) {
            f.Add("sound", &CollisionSound::sound);
            f.Add("impact", &CollisionSound::impact);
        }
    };

    std::vector<CollisionSound> sounds;
    float lastPlay = 0;  // game time, ms

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("sounds", &RQ_CarSoundCollisions::sounds);
    }

    // Plays the last entry whose threshold lies below imp (below 30 nothing; at most every 60 ms).
    void NewImpact(float imp, float point);
};
