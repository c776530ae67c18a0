#include "frame/RQ_Game_Physics.h"

#include <cmath>
#include <span>

#include "characters/RQ_PlayerControl.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RaycastFiltered.h"
#include "platform/render/Camera.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"

using eng::Body;
using eng::RaycastHit;

void RQ_Game_Physics::InitLayers() {
    if (layersReady_) return;
    layersReady_ = true;
    Wheels_Ignore = eng::Layers::NameToLayer("Wheels_Ignore");
    carLayer = eng::Layers::NameToLayer("Car");
    carRespaumLayer = eng::Layers::NameToLayer("CarRespaum");
    layerRayCast = eng::Layers::NameToLayer("RayCast");
}

namespace {

// The layer of the hit object: the body's object when the collider belongs to a body.
int HitObjectLayer(const RaycastHit& h) {
    eng::Transform* t = h.transform();
    return t ? t->object()->layer() : h.layer;
}

// The common pass: nearest non-trigger hit (earlier in the buffer on a tie) that skip lets by.
// Layers outside mask are never met (cheaper than skipping their hits).
template <class Skip>
bool Nearest(const eng::Ray& ray, RaycastHit& hit, float maxDist, Skip skip,
             uint32_t mask = eng::Physics::kAllLayers) {
    RQ_Game_Physics::InitLayers();
    int n = eng::Physics::RaycastAll(ray, std::span(RQ_Game_Physics::rayCach), maxDist, mask);
    float best = maxDist + 1;
    int found = -1;
    for (int i = 0; i < n; ++i) {
        const RaycastHit& h = RQ_Game_Physics::rayCach[size_t(i)];
        if (h.isTrigger || !(h.distance < best) || skip(h)) continue;
        best = h.distance;
        found = i;
    }
    if (found < 0) return false;
    hit = RQ_Game_Physics::rayCach[size_t(found)];
    return true;
}

}  // namespace

bool RQ_Game_Physics::RaycastWheel(const eng::Ray& ray, RaycastHit& hit, float maxDist, const Body* carBody) {
    InitLayers();
    int carOwnLayer = carBody ? carBody->object()->layer() : -1;
    return Nearest(ray, hit, maxDist, [&](const RaycastHit& h) {
        if (h.layer == layerRayCast || h.layer == Wheels_Ignore) return true;
        if (h.body && h.body == carBody) return true;
        int hitLayer = HitObjectLayer(h);
        if (hitLayer == carRespaumLayer) return true;
        return carOwnLayer == carRespaumLayer && hitLayer == carLayer;
    });
}

bool RQ_Game_Physics::RaycastShot(const eng::Ray& ray, RaycastHit& hit, float maxDist, const Body* ourBody) {
    return Nearest(ray, hit, maxDist, [&](const RaycastHit& h) {
        if (h.body && h.body == ourBody) return true;
        if (h.body && !h.body->isKinematic() && h.body->mass() > 50 && h.body->mass() < 150 &&
            h.body->object()->GetComponent<RQ_PlayerControl>())
            return true;  // the on-foot character's capsule
        return false;
    });
}

namespace {
uint32_t LayerBit(int l) { return l >= 0 && l < 32 ? 1u << l : 0u; }
uint32_t AllButRayCast() {
    RQ_Game_Physics::InitLayers();
    return ~LayerBit(RQ_Game_Physics::layerRayCast);
}
}  // namespace

bool RQ_Game_Physics::CamRayCast(const eng::Ray& ray, RaycastHit& hit, float maxDist, const eng::Transform* ignoreTr,
                                 const eng::Transform* ignoreTrParent) {
    InitLayers();
    // The layers it always passes through are not looked at (the people's animated bones above all).
    const uint32_t mask = ~(LayerBit(Wheels_Ignore) | LayerBit(layerRayCast));
    return Nearest(
        ray, hit, maxDist,
        [&](const RaycastHit& h) {
            if (h.layer == Wheels_Ignore || h.layer == layerRayCast) return true;
            for (const eng::Transform* t = h.transform(); t; t = t->parent())
                if (t == ignoreTr || t == ignoreTrParent) return true;
            return false;
        },
        mask);
}

bool RQ_Game_Physics::RaycastNoTriggers(const eng::Ray& ray, RaycastHit& hit, float maxDist) {
    return Nearest(ray, hit, maxDist, [&](const RaycastHit& h) { return h.layer == layerRayCast; }, AllButRayCast());
}

namespace {
// Refuses hits on "RayCast" (the people's bones while they are animated).
class NotRayCast final : public eng::RayHitFilter {
public:
    bool Accept(const RaycastHit& h) const override { return h.layer != RQ_Game_Physics::layerRayCast; }
    uint32_t RejectedLayers() const override { return LayerBit(RQ_Game_Physics::layerRayCast); }
};
}  // namespace

bool RQ_Game_Physics::RaycastNoTriggers(const eng::Ray& ray, RaycastHit& hit, float maxDist, const Body* selfBody) {
    InitLayers();
    // Every person's ground ray, every step: the nearest-hit search judges the hits as it meets
    // them and leaves selfBody out of the search (the answer of the pass over the hit buffer).
    return eng::RaycastNearestFiltered(ray, hit, maxDist, selfBody, NotRayCast());
}

void RQ_Game_Physics::JorkCams(eng::Vec3 pos, float imp) {
    RQ_SplitScreen* split = RQ_SplitScreen::me.get();
    if (!split) return;
    float range = 3 * imp;
    if (!(range > 0)) return;
    for (int i = 0; i < split->count() && i < 4; ++i) {
        RQ_SplitScreen::Item* item = split->ItemAt(i);
        RQ_InputControl* input = item ? item->inputControl.get() : nullptr;
        if (!input || !input->cam) continue;
        eng::Camera* cam = input->viewCamera.get();
        if (!cam) continue;
        float d = eng::Vec3::Distance(cam->transform()->position(), pos);
        float k = 1 - eng::Clamp01(d / range);
        input->cam->SetJolt(range * k * k * k * 0.6f);
    }
}

void RQ_Game_Physics::Explosion(eng::Vec3 pos, float rad, RQ_Control* whoDidIt) {
    if (!(rad > 0)) return;  // the strength formula divides by the radius
    if (inExplosion_) {
        // The shared record and collider buffer belong to the explosion in progress.
        eng::Log::Error("Explosion started from inside an impact handler was ignored");
        return;
    }
    inExplosion_ = true;
    // However the explosion ends, the next one may start.
    struct Done {
        ~Done() {
            data.whoDidIt = nullptr;
            inExplosion_ = false;
        }
    } done;
    JorkCams(pos, rad);
    const int n = eng::Physics::OverlapSphere(pos, rad, std::span(collidersCach));
    for (int i = 0; i < n; ++i) explosionColliders_[size_t(i)] = collidersCach[size_t(i)];
    data.explosionRad = rad;
    data.pos = pos;
    data.whoDidIt = whoDidIt;
    data.type = RQ_ImpactHandler::Type::Mine;
    for (int i = 0; i < n; ++i) {
        data.needBodyImpulce = true;
        const eng::Collider* c = explosionColliders_[size_t(i)].get();
        if (!c || c->IsDestroyed()) continue;
        const eng::Ref<eng::SceneObject> o = c->object();
        if (RQ_ImpactHandler* handler = o->GetComponent<RQ_ImpactHandler>()) {
            float d = eng::Vec3::Distance(pos, c->transform()->position());
            float k = 1 - eng::Clamp01(d / rad);
            data.impVal = k * k * rad * 100;
            // A handler that fails costs only its own share of the explosion.
            eng::GuardedCall(handler, "Impact", [&] { handler->Impact(data); });
        }
        const eng::SceneObject* obj = o.get();
        if (data.needBodyImpulce && obj && !obj->IsDestroyed())
            if (Body* body = obj->GetComponent<Body>())
                if (!body->isKinematic()) BodyImp(body, rad, pos, rad);
    }
    for (int i = 0; i < n; ++i) explosionColliders_[size_t(i)].Reset();
}

void RQ_Game_Physics::BodyImp(Body* body, float imp, eng::Vec3 pos, float rad) {
    float m = body->mass();
    float force;
    if (m > 60) force = imp * 50 * (m * 0.1f + 1);
    else if (body->object()->GetComponentInParent<RQ_PlayerControl>()) force = imp * 150;
    else if (m > 10) force = imp * 40;
    else force = imp * 20;
    body->AddExplosionForce(force, pos, rad, 0.5f);
}
