/*
 * Keeps a shared pool of bullets and flies them. Create takes a finished bullet or clones one, and
 * Init gives it a fresh state, aim and step vector. Fixed steps then move it until it hits
 * something or runs out of range, when Finish hides it and marks it reusable instead of destroying
 * it.
 */
#include "characters/RQ_WeaponeBullet.h"

#include <algorithm>

#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_DistanceViewLight.h"
#include "frame/RQ_Game_Physics.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_Created.h"

using eng::Vec3;

RQ_WeaponeBullet* RQ_WeaponeBullet::Create(RQ_Control* creator, Vec3 start) {
    RQ_WeaponeBullet* use = nullptr;
    for (const auto& r : bullets)
        if (RQ_WeaponeBullet* b = r.get(); b && b->CanUse()) {
            use = b;
            break;
        }
    if (!use) {
        Quorvane* root = Quorvane::me();
        eng::SceneObject* tmpl = root && !root->weapones.bullets.empty() ? root->weapones.bullets[0].get() : nullptr;
        eng::World* w = eng::World::Current();
        if (!tmpl || !w) {
            eng::Log::Error("No bullet template in Quorvane.weapones.bullets");
            return nullptr;
        }
        RQ_Created* created = RQ_Created::me.get();
        eng::SceneObject* copy = w->Clone(tmpl, created ? created->WeaponeItems.get() : nullptr);
        use = copy ? copy->GetComponent<RQ_WeaponeBullet>() : nullptr;
        if (!use) return nullptr;
    }
    // New and reused bullets both pass through Init, so nothing from an earlier flight carries
    // over.
    use->Init(creator, start);
    return use;
}

void RQ_WeaponeBullet::OnCreate() {
    bullets.push_back(this);
    useRenderer = object()->GetComponentInChildren<eng::MeshRenderer>(true);
    useLight = object()->GetComponentInChildren<eng::Light>(true);
    if (eng::Light* l = useLight.get()) distanceLight = l->object()->GetComponent<RQ_DistanceViewLight>();
}

void RQ_WeaponeBullet::OnDestroy() {
    // Also drops references that no longer resolve, not just this bullet's own.
    std::erase_if(bullets, [this](const eng::Ref<RQ_WeaponeBullet>& r) { return !r || r.get() == this; });
}

void RQ_WeaponeBullet::Init(RQ_Control* from, Vec3 start) {
    creator = from;
    dist = 0;
    is_complite = false;
    if (eng::MeshRenderer* r = useRenderer.get()) r->SetEnabled(true);
    if (RQ_DistanceViewLight* l = distanceLight.get()) l->SetCanEnabled(true);
    eng::Quat rot;
    if (RQ_Control* target = from ? from->to_fire.get() : nullptr) {
        // n is the flight time in steps, and dividing by 60 turns velocity per second into travel
        // per step. At 100 m and speed 5, n is about 20, so a target moving at 30 m/s is led by
        // about 10 m.
        const float n = (Vec3::Distance(start, target->body_pos) + 0.001f) / speed;
        const Vec3 lead = target->body_pos + target->body_linearW / 60.0f * n;
        rot = eng::Quat::LookRotation(lead - start);
    } else if (from) {
        rot = from->transform()->rotation();
    }
    transform()->SetPositionAndRotation(start, rot);
    dir_move = rot * Vec3(0, 0, speed);
}

void RQ_WeaponeBullet::Finish() {
    is_complite = true;
    creator = nullptr;
    if (eng::MeshRenderer* r = useRenderer.get()) r->SetEnabled(false);
    if (RQ_DistanceViewLight* l = distanceLight.get()) l->SetCanEnabled(false);
}

void RQ_WeaponeBullet::OnFixedStep() {
    if (is_complite) return;
    dist += speed;
    // At speed 5 the bullet makes 70 moves; the 71st step brings dist to 355 and ends the flight
    // before moving.
    if (dist > 350) {
        Finish();
        return;
    }
    eng::Transform* tr = transform();
    const Vec3 p = tr->position() + dir_move;
    tr->SetPosition(p);
    const float len = dir_move.Magnitude();
    // Written as a negation so that NaN is rejected along with zero, before the division below.
    if (!(len > 0)) return;
    const Vec3 d = dir_move / len;
    RQ_Control* from = creator.get();
    eng::RaycastHit hit;
    // The ray starts at the new position and covers the stretch the next step will cross, so the
    // rays of successive steps join end to end.
    if (!RQ_Game_Physics::RaycastNoTriggers(eng::Ray(p, d), hit, speed, from ? from->body.get() : nullptr)) return;
    // The car is damaged even when the creator is gone; the kill is credited only if there is a
    // creator and MinusLive returns true.
    if (hit.body)
        if (RQ_CarControl* car = hit.body->object()->GetComponent<RQ_CarControl>())
            if (car->MinusLive(hit.point, 3, from) && from) from->AddKill(car);
    // Backs off 0.3 along the flight path so the impact effect starts in front of the surface;
    // Finish leaves this position alone.
    tr->SetPosition(hit.point - d * 0.3f);
    Finish();
    if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(tr, ImpactParticle.get());
}

QV_COMPONENT(RQ_WeaponeBullet);
