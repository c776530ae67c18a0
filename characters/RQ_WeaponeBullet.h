#pragma once
// A machine-gun bullet: a visible tracer that flies 5 m per physics step, lead-aimed at its
// creator's target, and takes 3 health from a car it hits. Bullets are cloned from the scene
// root's first bullet template and reused once finished.
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Particles.h"

namespace eng {
class Light;
class MeshRenderer;
}  // namespace eng

class RQ_Control;
class RQ_DistanceViewLight;

class RQ_WeaponeBullet : public eng::Component {
public:
    // Every bullet in play or waiting for reuse.
    static inline std::vector<eng::Ref<RQ_WeaponeBullet>> bullets;

    eng::Ref<RQ_Control> creator;
    eng::Vec3 dir_move;          // metres per step
    bool is_complite = false;    // finished and reusable
    float dist = 0;              // metres flown
    float speed = 5;             // metres per step
    eng::Ref<eng::MeshRenderer> useRenderer;
    eng::Ref<eng::ParticleSystem> ImpactParticle;  // hit effect template
    eng::Ref<eng::Light> useLight;
    eng::Ref<RQ_DistanceViewLight> distanceLight;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("speed", &RQ_WeaponeBullet::speed);
        f.Add("ImpactParticle", &RQ_WeaponeBullet::ImpactParticle);
    }

    // A finished bullet, or a new one from the first bullet template, fired by creator from start.
    static RQ_WeaponeBullet* Create(RQ_Control* creator, eng::Vec3 start);
    bool CanUse() const { return is_complite; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedStep() override;

    void Init(RQ_Control* from, eng::Vec3 start);

private:
    void Finish();
};
