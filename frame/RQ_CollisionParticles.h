#pragma once
// Plays an effect at strong contacts with its object (a wall that sparks). A scraping contact
// plays it every physics step while it stays above the threshold.
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Collider;
struct Collision;
class ParticleSystem;
}  // namespace eng

class RQ_CollisionParticles : public eng::Component {
public:
    float maxImpulce = 40;
    bool PrintImpulce = false;
    eng::Ref<eng::ParticleSystem> Particles;
    eng::Ref<eng::Collider> ourCollider;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("maxImpulce", &RQ_CollisionParticles::maxImpulce);
        f.Add("PrintImpulce", &RQ_CollisionParticles::PrintImpulce);
        f.Add("Particles", &RQ_CollisionParticles::Particles);
    }

    void OnCreate() override;
    void OnContactEnter(const eng::Collision& c) override { Contact(c); }
    void OnContactStay(const eng::Collision& c) override { Contact(c); }

private:
    void Contact(const eng::Collision& c);
};
