/*
 * Breaks a prop on a strong contact or explosion, both of which end in DestractIt. That method
 * disables the collider, plays the effect, clones the debris and destroys the prop. The collider
 * reference doubles as the state: once it is cleared, the prop counts as broken and further calls
 * do nothing. After an explosion the returned debris is pushed; after a contact the car's
 * velocities are restored.
 */
#include "frame/RQ_Destruction.h"

#include <string>

#include "frame/RQ_CachParticles.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/Particles.h"
#include "vehicles/RQ_CarControl.h"

void RQ_Destruction::OnCreate() {
    ourCollider = object()->GetComponent<eng::Collider>();
    // Contact strengths are printed only in development runs.
    if (!eng::App::IsDevelopmentBuild()) PrintImpulce = false;
}

void RQ_Destruction::Impact(Data& data) {
    // An explosion never pushes the intact prop; the debris it leaves is pushed instead.
    data.needBodyImpulce = false;
    // Strict comparison: at the default of 40, a value of 40 leaves the prop standing.
    if (!(data.impVal > maxImpulce)) return;
    eng::SceneObject* debris = DestractIt(transform()->position());
    if (!debris) return;
    for (eng::Body* b : debris->GetComponentsInChildren<eng::Body>())
        RQ_Game_Physics::BodyImp(b, data.explosionRad, data.pos, data.explosionRad);
}

void RQ_Destruction::Contact(const eng::Collision& c) {
    eng::Collider* own = ourCollider.get();
    // Further contacts reported in the same step stop here, because the first breaking hit has
    // disabled the collider.
    if (!own || !own->enabled()) return;
    const RQ_Zelqa_Help::Impact imp = RQ_Zelqa_Help::GetMaxImpact(c);
    if (PrintImpulce) eng::Log::Info("max " + eng::FormatFloat(imp.impulce));
    if (!(imp.impulce > maxImpulce)) return;
    // Reached only by a breaking hit; after a weaker one the car keeps the velocity the collision
    // gave it.
    GiveCarItsSpeedBack(c);
    DestractIt(imp.point.point);
}

void RQ_Destruction::GiveCarItsSpeedBack(const eng::Collision& c) {
    eng::SceneObject* other = c.collider ? c.collider->object() : nullptr;
    RQ_CarControl* car = other ? other->GetComponent<RQ_CarControl>() : nullptr;
    if (eng::Body* b = car ? car->body.get() : nullptr) {
        b->SetVelocity(car->body_linearW);
        b->SetAngularVelocity(car->body_angularW);
    }
}

eng::SceneObject* RQ_Destruction::DestractIt(eng::Vec3 pos) {
    eng::Collider* own = ourCollider.get();
    if (!own) return nullptr;
    // Disabled before the debris appears at the same pose, so that its bodies do not collide with
    // the old prop.
    own->SetEnabled(false);
    eng::Transform* t = transform();
    if (eng::ParticleSystem* p = Particles.get())
        if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(pos, t->rotation(), p);
    eng::SceneObject* copy = nullptr;
    eng::World* w = object()->world();
    if (eng::SceneObject* tmpl = DestroedObject.get()) {
        // Cloned before the prop is destroyed, since the pose and parent come from the prop's
        // transform.
        copy = w->Clone(tmpl, t->position(), t->rotation(), t->parent());
    }
    w->Destroy(object());
    // Makes isBroken() true at once, so a second call returns null instead of spawning debris
    // twice.
    ourCollider = nullptr;
    return copy;
}

QV_COMPONENT(RQ_Destruction);
