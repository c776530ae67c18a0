#pragma once
// A homing rocket: it starts at its launcher's forward speed, gains 0.01 m per physics step every
// step, turns toward the lead point of its creator's target, dents and damages the car it hits
// and ends after 3000 ms at the latest. Rockets are cloned from the scene root's first rocket
// template and reused once finished and their trail has died out.
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Particles.h"

namespace eng {
class Light;
class MeshRenderer;
}  // namespace eng

class RQ_Control;
class RQ_DistanceViewLight;

class RQ_WeaponRoket : public eng::Component {
public:
    static inline std::vector<eng::Ref<RQ_WeaponRoket>> Rokets;
    static constexpr float kLifeMs = 3000;

    bool is_complite = false;
    eng::Ref<RQ_Control> creator;
    eng::Ref<RQ_Control> to_fire;               // target
    float create_time = 0;                      // game ms
    float speed = 0;                            // metres per step
    eng::Ref<eng::ParticleSystem> FireParticles;  // flame trail (a template is cloned under the rocket)
    eng::Ref<eng::AudioSource> StartRoketSound;
    eng::Ref<eng::ParticleSystem> ImpactParticle;
    eng::Ref<eng::Light> useLight;
    eng::Ref<RQ_DistanceViewLight> distanceLight;
    std::vector<eng::Ref<eng::MeshRenderer>> meshs;
    int upCount = 0;                            // steps flown

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("FireParticles", &RQ_WeaponRoket::FireParticles);
        f.Add("StartRoketSound", &RQ_WeaponRoket::StartRoketSound);
        f.Add("ImpactParticle", &RQ_WeaponRoket::ImpactParticle);
    }

    // A reusable rocket, or a new one from the first rocket template, launched by creator.
    static RQ_WeaponRoket* Create(RQ_Control* creator, eng::Vec3 pos, eng::Quat rot, float addSpeed);
    bool CanReUse() const;

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedStep() override;

    void Activate(RQ_Control* from, eng::Vec3 pos, eng::Quat rot, float addSpeed);
    // Finished: hidden, its trail off, the impact effect at the rocket.
    void Complite();

private:
    void SetEmission(bool on);
};
