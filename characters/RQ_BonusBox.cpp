#include "characters/RQ_BonusBox.h"

#include "characters/RQ_Weapone.h"
#include "frame/RQ_CachParticles.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/Particles.h"

RQ_Weapone* RQ_BonusBox::GetWeapone(eng::SceneObject* obj) const {
    if (!obj) return nullptr;
    for (RQ_Weapone* w : obj->GetComponentsInChildren<RQ_Weapone>(true))
        if (w->isType(type)) return w;
    return nullptr;
}

void RQ_BonusBox::Contact(const eng::Collision& c) {
    if (!object()->activeInHierarchy()) return;  // put away earlier in this step
    for (const eng::ContactPoint& p : c.contacts) {
        eng::Collider* other = p.otherCollider;
        eng::Body* body = other ? other->attachedBody() : nullptr;
        RQ_Weapone* w = body ? GetWeapone(body->object()) : nullptr;
        if (!w) continue;
        const int times = type == RQ_Bonus::BonusType::BonusBullet ? 15 : 1;
        for (int i = 0; i < times; ++i) w->AddOne();
        if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(transform(), Particle.get());
        // Only a box that fed a weapon goes away; touching the ground or a car without such a
        // weapon leaves it lying.
        std::shared_ptr<RQ_CachObj::Item> item = cachItem;
        if (!item)
            if (RQ_CachObj* pool = RQ_CachObj::me()) {
                pool->ReturnToCach(object(), object());
                item = pool->ItemOf(object());
                cachItem = item;
            }
        if (item) item->ReturnToCach();
        return;
    }
}

QV_COMPONENT(RQ_BonusBox);
