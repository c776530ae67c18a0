#pragma once
// A breakable prop (street lamp, fence, bench): a hit above its strength replaces it by a debris
// object. A car that breaks it gets back the speed it had at the start of the physics step, so it
// drives through instead of being stopped.
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "players/RQ_ImpactHandler.h"

namespace eng {
class Collider;
struct Collision;
class ParticleSystem;
}  // namespace eng

class RQ_Destruction : public RQ_ImpactHandler {
public:
    float maxImpulce = 40;
    bool PrintImpulce = false;                   // log the strength of each strong contact
    eng::Ref<eng::ParticleSystem> Particles;     // played when the prop breaks; may be empty
    eng::Ref<eng::SceneObject> DestroedObject;   // the debris template; may be empty
    eng::Ref<eng::Collider> ourCollider;         // none once broken

    static void Describe(eng::Fields& f) {
        RQ_ImpactHandler::Describe(f);
        f.Add("maxImpulce", &RQ_Destruction::maxImpulce);
        f.Add("PrintImpulce", &RQ_Destruction::PrintImpulce);
        f.Add("Particles", &RQ_Destruction::Particles);
        f.Add("DestroedObject", &RQ_Destruction::DestroedObject);
    }

    void OnCreate() override;
    void Impact(Data& data) override;
    void OnContactEnter(const eng::Collision& c) override { Contact(c); }
    void OnContactStay(const eng::Collision& c) override { Contact(c); }

    // Breaks the prop at a point; the debris object, or none (no debris template, or broken already).
    eng::SceneObject* DestractIt(eng::Vec3 pos);
    bool isBroken() const { return !ourCollider; }
    // A car that hit a prop gets back the velocities it had at the start of the physics step
    // (the other collider's own object must carry the car's controller).
    static void GiveCarItsSpeedBack(const eng::Collision& c);

private:
    void Contact(const eng::Collision& c);
};
