/*
 * Flies rockets by moving their transforms step by step rather than by forces on a body. Create
 * takes a finished rocket from the shared list or clones one, and Activate resets its flight state
 * and starts flame, sound and light. OnFixedStep then works in a fixed order: lifetime, speed
 * gain, hit ray, move, turn toward the target. A hit or the time limit leads to Complite, whose
 * is_complite flag stops the steps and, once the flame has no particles left, lets Create use the
 * rocket again.
 */
#include "characters/RQ_WeaponRoket.h"

#include <algorithm>
#include <cmath>

#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_DistanceViewLight.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "players/RQ_Cam.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_Created.h"

using eng::Quat;
using eng::Vec3;

RQ_WeaponRoket* RQ_WeaponRoket::Create(RQ_Control* creator, Vec3 pos, Quat rot, float addSpeed) {
    RQ_WeaponRoket* use = nullptr;
    for (const auto& r : Rokets)
        if (RQ_WeaponRoket* k = r.get(); k && k->CanReUse()) {
            use = k;
            break;
        }
    if (!use) {
        Quorvane* root = Quorvane::me();
        eng::SceneObject* tmpl = root && !root->weapones.rockets.empty() ? root->weapones.rockets[0].get() : nullptr;
        eng::World* w = eng::World::Current();
        if (!tmpl || !w) {
            eng::Log::Error("No rocket template in Quorvane.weapones.rockets");
            return nullptr;
        }
        RQ_Created* created = RQ_Created::me.get();
        eng::SceneObject* copy = w->Clone(tmpl, created ? created->WeaponeItems.get() : nullptr);
        use = copy ? copy->GetComponent<RQ_WeaponRoket>() : nullptr;
        if (!use) return nullptr;
    }
    use->Activate(creator, pos, rot, addSpeed);
    return use;
}

bool RQ_WeaponRoket::CanReUse() const {
    if (!is_complite) return false;
    const eng::ParticleSystem* flame = FireParticles.get();
    // Complite stops only the emission, so particles already out live on; taking the rocket
    // earlier would restart the flame while the old trail is still fading.
    return !flame || flame->particleCount() == 0;
}

void RQ_WeaponRoket::OnCreate() {
    Rokets.push_back(this);
    useLight = object()->GetComponentInChildren<eng::Light>(true);
    if (eng::Light* l = useLight.get()) distanceLight = l->object()->GetComponent<RQ_DistanceViewLight>();
    if (eng::MeshRenderer* m = object()->GetComponent<eng::MeshRenderer>()) meshs.push_back(m);
    // A template may be shared between rockets, so this one gets its own copy; otherwise
    // SetEmission on one rocket would switch the flame of the others.
    if (eng::ParticleSystem* flame = FireParticles.get(); flame && flame->object()->IsTemplate()) {
        eng::SceneObject* copy = object()->world()->Clone(flame->object(), transform());
        if (copy) {
            RQ_Zelqa_Help::ResetLocal(copy->transform());
            FireParticles = copy->GetComponent<eng::ParticleSystem>();
        }
    }
    SetEmission(false);
    // An impact effect that is live in the scene is silenced with its children, since it is due
    // only when Complite plays it.
    if (eng::ParticleSystem* impact = ImpactParticle.get(); impact && impact->object()->activeInHierarchy())
        for (eng::ParticleSystem* p : impact->object()->GetComponentsInChildren<eng::ParticleSystem>()) p->Stop();
}

void RQ_WeaponRoket::OnDestroy() {
    std::erase_if(Rokets, [this](const eng::Ref<RQ_WeaponRoket>& r) { return !r || r.get() == this; });
}

void RQ_WeaponRoket::SetEmission(bool on) {
    if (eng::ParticleSystem* flame = FireParticles.get()) flame->emissionEnabled = on;
}

// Speed counts metres per step at 60 steps a second: a launcher with a body_linear.z of 30 gives
// 30 / 60 = 0.5, and addSpeed comes on top. Without a launcher only addSpeed counts and there is
// no target, so the rocket flies straight.
void RQ_WeaponRoket::Activate(RQ_Control* from, Vec3 pos, Quat rot, float addSpeed) {
    creator = from;
    upCount = 0;
    is_complite = false;
    to_fire = from ? from->to_fire.get() : nullptr;
    create_time = RQ_Zelqa_Time::GameThisFrame;
    for (const auto& m : meshs)
        if (eng::MeshRenderer* r = m.get()) r->SetEnabled(true);
    transform()->SetPositionAndRotation(pos, rot);
    // A launcher reversing would give a negative start: the rocket would fly backwards and never
    // test for hits. It starts from standing instead.
    speed = std::max(0.0f, (from ? from->body_linear.z / 60.0f : 0.0f) + addSpeed);
    if (RQ_InputControl* in = from ? from->input.get() : nullptr)
        if (RQ_Cam* rig = in->cam.get()) rig->SetJolt(2);
    if (eng::ParticleSystem* flame = FireParticles.get()) flame->Play();
    if (eng::AudioSource* a = StartRoketSound.get()) a->Play();
    if (RQ_DistanceViewLight* l = distanceLight.get()) l->SetCanEnabled(true);
}

void RQ_WeaponRoket::Complite() {
    is_complite = true;
    to_fire = nullptr;
    // Both links are dropped so that a rocket waiting for reuse holds on to neither its launcher
    // nor its target.
    creator = nullptr;
    SetEmission(false);
    for (const auto& m : meshs)
        if (eng::MeshRenderer* r = m.get()) r->SetEnabled(false);
    if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(transform(), ImpactParticle.get());
    if (RQ_DistanceViewLight* l = distanceLight.get()) l->SetCanEnabled(false);
}

void RQ_WeaponRoket::OnFixedStep() {
    if (is_complite) return;
    if (RQ_Zelqa_Time::GamePassed(create_time, kLifeMs)) {
        Complite();
        return;
    }
    speed += 0.01f;
    eng::Transform* tr = transform();
    RQ_Control* from = creator.get();
    // Faster than 0.2 m per step; the tolerance keeps twenty float additions of 0.01 from
    // counting as faster.
    if (speed > 0.2f + 1e-4f) {
        const Vec3 fwd = tr->forward();
        eng::RaycastHit hit;
        // The ray looks one and a half steps ahead: at speed 0.6 it covers 0.9 m while the move
        // below covers 0.6 m, so a surface between the two positions is met before the rocket
        // passes it.
        if (RQ_Game_Physics::RaycastNoTriggers(eng::Ray(tr->position(), fwd), hit, speed * 1.5f,
                                               from ? from->body.get() : nullptr)) {
            // Half a metre back from the surface, as Complite plays the impact effect at the
            // rocket's own position.
            tr->SetPosition(hit.point - fwd * 0.5f);
            if (hit.body)
                if (RQ_CarControl* car = hit.body->object()->GetComponent<RQ_CarControl>()) {
                    if (RQ_CarDamage* dmg = car->object()->GetComponentInChildren<RQ_CarDamage>())
                        dmg->Roket(hit.point, -fwd);
                    eng::Log::Info("Imp - GetGlobals(scene).rokets.CreateSmoke");
                    // The kill is credited only if MinusLive answers true and the launcher still
                    // exists.
                    if (car->MinusLive(tr->position(), 36, from) && from) from->AddKill(car);
                }
            // Whatever was hit ends the flight; only a car takes damage first.
            Complite();
            return;
        }
    }
    // The move uses the heading left by the previous step; the turn below takes effect on the next
    // one.
    tr->SetPosition(tr->position() + tr->rotation() * Vec3(0, 0, speed));
    // Emission waits for the second step, so the jump from the last resting place to the launcher
    // draws no flame across the scene.
    if (++upCount >= 2) SetEmission(true);
    RQ_Control* target = to_fire.get();
    if (!target) return;
    const Vec3 p = tr->position();
    // The start is never negative and every step adds speed, but the lead must never divide by 0.
    const float n = (Vec3::Distance(p, target->body_pos) + 0.001f) / std::max(speed, 0.001f);
    // n is the number of steps needed to reach the target at the present speed. For a target 60 m
    // away and a speed of 1.5 it is about 40; a target moving at 15 m/s covers 0.25 m a step, so
    // the aim lies 10 m ahead of it.
    const Vec3 lead = target->body_pos + target->body_linearW / 60.0f * n;
    // A lead point on top of the rocket gives no direction to look in, so the old rotation stays.
    if ((lead - p).SqrMagnitude() > 1e-12f) tr->SetRotation(Quat::LookRotation(lead - p));
    eng::RaycastHit ground;
    if (eng::Physics::Raycast(eng::Ray(p, Vec3::Down()), ground, 1, eng::Physics::kAllLayers, eng::QueryTriggers::Ignore)) {
        const float h = p.y - ground.point.y;
        // The added pitch fades to nothing at the ray's 1 m limit: a height of 0.4 gives (1 - 0.4)
        // * 5 = 3, a height of 1 gives 0, so the heading does not jump when ground comes into
        // range.
        tr->Rotate(Vec3::Right(), (1 - h) * 5, eng::Transform::Space::Self);
    }
}

QV_COMPONENT(RQ_WeaponRoket);
