/*
 * Takes the strongest impact of each contact report and, above the threshold, plays the effect
 * from the shared effect pool at that point.
 */
#include "frame/RQ_CollisionParticles.h"

#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Particles.h"

void RQ_CollisionParticles::OnCreate() {
    ourCollider = object()->GetComponent<eng::Collider>();
    PrintImpulce = false;
}

void RQ_CollisionParticles::Contact(const eng::Collision& c) {
    eng::Collider* own = ourCollider.get();
    // Only a disabled collider mutes the effect; an object without its own collider still reacts.
    if (own && !own->enabled()) return;
    const RQ_Zelqa_Help::Impact imp = RQ_Zelqa_Help::GetMaxImpact(c);
    if (PrintImpulce) eng::Log::Info("max " + eng::FormatFloat(imp.impulce));
    // The comparison is strict: with a threshold of 40, an impulse of exactly 40 plays nothing.
    if (!(imp.impulce > maxImpulce)) return;
    if (eng::ParticleSystem* p = Particles.get())
        if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(imp.point.point, transform()->rotation(), p);
}

QV_COMPONENT(RQ_CollisionParticles);
