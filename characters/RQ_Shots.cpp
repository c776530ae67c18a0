#include "characters/RQ_Shots.h"

#include "frame/RQ_CachParticles.h"
#include "frame/RQ_Game_Physics.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/Particles.h"
#include "players/RQ_Control.h"

using eng::Vec3;

void RQ_Shots::OnCreate() { me = this; }

void RQ_Shots::OnDestroy() {
    if (me.get() == this) me = nullptr;
}

void RQ_Shots::Add(Vec3 pos, Vec3 dir, float speed, float mass, RQ_Control* creator) {
    std::unique_ptr<Item> it;
    if (!cachedItems.empty()) {
        it = std::move(cachedItems.back());
        cachedItems.pop_back();
    } else {
        it = std::make_unique<Item>();
    }
    it->createPos = it->pos = pos;
    it->dir = dir;
    it->speed = it->createSpeed = speed;
    it->loseSpeed = speed * 0.1f;
    it->mass = mass;
    it->creator = creator;
    items.push_back(std::move(it));
}

void RQ_Shots::OnFixedStep() {
    // Spent shots leave the list in place order; shots added by a hit's handler join the next step.
    const size_t n = items.size();
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) {
        if (items[i] && !Step(*items[i])) {
            if (keep != i) items[keep] = std::move(items[i]);
            ++keep;
            continue;
        }
        if (items[i]) {
            items[i]->creator = nullptr;
            cachedItems.push_back(std::move(items[i]));
        }
    }
    // Shots added during the loop sit after n.
    for (size_t i = n; i < items.size(); ++i) items[keep++] = std::move(items[i]);
    items.resize(keep);
    count = int(items.size());
}

// The hit collider's own handler (a ragdoll bone, a prop); a collider of a body's compound without
// one of its own (a car's cabin box) is part of that body and hurts what the body's object is.
RQ_ImpactHandler* RQ_Shots::HandlerOf(const eng::RaycastHit& hit) {
    if (!hit.collider) return nullptr;
    if (RQ_ImpactHandler* h = hit.collider->object()->GetComponent<RQ_ImpactHandler>()) return h;
    if (hit.body && hit.body->object() != hit.collider->object()) return hit.body->object()->GetComponent<RQ_ImpactHandler>();
    return nullptr;
}

bool RQ_Shots::Step(Item& it) {
    const float len = it.dir.Magnitude();
    if (!(len > 0)) return true;
    const Vec3 d = it.dir / len;
    RQ_Control* from = it.creator.get();
    eng::RaycastHit hit;
    if (RQ_Game_Physics::RaycastShot(eng::Ray(it.pos, d), hit, it.speed, from ? from->body.get() : nullptr)) {
        it.pos = hit.point - d * 0.3f;

        const float imp = Impulse(it.createSpeed, it.mass, Vec3::Distance(it.createPos, hit.point));
        RQ_ImpactHandler::Data& data = Item::data;
        data.isNeedDefParticles = true;
        data.needBodyImpulce = true;
        if (RQ_ImpactHandler* handler = HandlerOf(hit)) {
            data.pos = it.pos;
            data.dir = it.dir;
            data.type = RQ_ImpactHandler::Type::Shot;
            data.whoDidIt = from;
            data.impVal = imp;
            handler->Impact(data);
        }
        if (eng::Body* b = hit.body; b && !b->isKinematic() && data.needBodyImpulce) {
            // A shot pushes like an explosion of the same impact value: an explosion's push is a
            // hundredth of the impact value it reports. (Pushing with the whole impulse would
            // throw a parked car off at 165 m/s.)
            const float push = imp * 0.01f;
            const float m = b->mass();
            if (m > 60) b->AddForceAtPosition(d * (push * 50 * (m * 0.1f + 1)), hit.point);
            else b->AddForceAtPosition(d * (push * (m > 10 ? 50.0f : 5.0f)), it.pos);
        }
        data.whoDidIt = nullptr;
        if (data.isNeedDefParticles)
            if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(it.pos, eng::Quat::Identity(), testParticles.get());
        return true;
    }
    it.speed -= it.loseSpeed;
    it.loseSpeed *= 0.97f;
    it.pos += d * (it.speed / 60.0f);
    return it.speed < 300;
}

QV_COMPONENT(RQ_Shots);
