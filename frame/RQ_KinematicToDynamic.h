#pragma once
// A prop held fixed (a kinematic body) until it is hit hard enough; then the physics takes it for
// the rest of the run. A car that frees it keeps the speed it had at the start of the step.
#include "frame/RQ_OnReleaseGameCheck.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace eng {
class Body;
struct Collision;
class ParticleSystem;
}  // namespace eng

class RQ_KinematicToDynamic : public RQ_OnReleaseGameCheck {
public:
    float maxImpulce = 40;
    bool PrintImpulce = false;
    eng::Ref<eng::ParticleSystem> Particles;  // played when the prop comes loose; may be empty
    eng::Ref<eng::Body> rigitBody;            // kinematic until the prop comes loose

    static void Describe(eng::Fields& f) {
        RQ_OnReleaseGameCheck::Describe(f);
        f.Add("maxImpulce", &RQ_KinematicToDynamic::maxImpulce);
        f.Add("PrintImpulce", &RQ_KinematicToDynamic::PrintImpulce);
        f.Add("Particles", &RQ_KinematicToDynamic::Particles);
    }

    void OnCreate() override;
    void Impact(Data& data) override;
    bool CheckOnRelease() override;
    void OnContactEnter(const eng::Collision& c) override { Contact(c); }
    void OnContactStay(const eng::Collision& c) override { Contact(c); }

    // Hands the body to the simulation (once).
    void ToDynamik(eng::Vec3 pos);

private:
    void Contact(const eng::Collision& c);
};
