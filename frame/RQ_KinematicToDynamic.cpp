/*
 * Keeps a kinematic body in place until an explosion or a contact is stronger than maxImpulce,
 * then hands it to the physics. Both paths end in ToDynamik, which ignores a body already loose,
 * so one release plays the particles once. CheckOnRelease validates the setup and looks the body
 * up itself, so it does not depend on OnCreate.
 */
#include "frame/RQ_KinematicToDynamic.h"

#include "frame/RQ_CachParticles.h"
#include "frame/RQ_CollisionParticles.h"
#include "frame/RQ_Destruction.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/Particles.h"

void RQ_KinematicToDynamic::OnCreate() {
    rigitBody = object()->GetComponent<eng::Body>();
    if (!eng::App::IsDevelopmentBuild()) PrintImpulce = false;
}

void RQ_KinematicToDynamic::Impact(Data& data) {
    // The explosion's push is left on: once loose, the body flies.
    if (data.impVal > maxImpulce) ToDynamik(data.pos);
}

void RQ_KinematicToDynamic::Contact(const eng::Collision& c) {
    eng::Body* b = rigitBody.get();
    if (!b || !b->isKinematic()) return;
    const RQ_Zelqa_Help::Impact imp = RQ_Zelqa_Help::GetMaxImpact(c);
    // With maxImpulce 500, an impulce of 5 gives exactly 500 and does not release the body; it has
    // to be exceeded.
    const float s = imp.impulce * 100;
    if (PrintImpulce) eng::Log::Info("max " + eng::FormatFloat(s));
    if (!(s > maxImpulce)) return;
    ToDynamik(imp.point.point);
    RQ_Destruction::GiveCarItsSpeedBack(c);
}

void RQ_KinematicToDynamic::ToDynamik(eng::Vec3 pos) {
    eng::Body* b = rigitBody.get();
    if (!b || !b->isKinematic()) return;
    // The explosion tests for a kinematic body after its handler returns, so a body released here
    // still gets the push.
    b->SetKinematic(false);
    if (eng::ParticleSystem* p = Particles.get())
        if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(pos, transform()->rotation(), p);
}

// Stops at the first broken rule, so one call logs at most one error.
bool RQ_KinematicToDynamic::CheckOnRelease() {
    const std::string where = " (" + eng::PathOf(object()) + ")";
    eng::Body* b = object()->GetComponent<eng::Body>();
    if (!b) {
        eng::Log::Error("KinematicToDynamic must have RigitBody" + where);
        return false;
    }
    if (!b->isKinematic()) {
        eng::Log::Error("KinematicToDynamic isKinematic must be true by def" + where);
        return false;
    }
    if (maxImpulce < 1) {
        eng::Log::Error("KinematicToDynamic maxImpulce(" + eng::FormatFloat(maxImpulce) + ") too smoll" + where);
        return false;
    }
    if (object()->GetComponent<RQ_CollisionParticles>()) {
        eng::Log::Error("KinematicToDynamic have CollisionParticles, bad practiks" + where);
        return false;
    }
    return true;
}

QV_COMPONENT(RQ_KinematicToDynamic);
