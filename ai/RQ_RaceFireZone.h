#pragma once
// The weapon zone of a combat race (a trigger volume on the course, part of the route template):
// the first player through opens it, and every racer passing it gets a target picker and its
// car's weapon mounts.
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

#include "platform/render/Particles.h"

namespace eng {
class Collider;
}  // namespace eng

class RQ_RaceFireZone : public eng::Component {
public:
    eng::Ref<eng::ParticleSystem> TakeParticles;  // played when a player opens the zone
    static inline bool isOpened = false;          // a player opened a zone in this race

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("TakeParticles", &RQ_RaceFireZone::TakeParticles);
    }

    void OnCreate() override;
    void OnTriggerEnter(eng::Collider* other) override;
};
