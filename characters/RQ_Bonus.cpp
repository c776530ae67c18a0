/*
 * Runs a race pickup through a cycle of shown, taken, hidden and shown again. Its collider doubles
 * as the state flag: enabled means the pickup can be taken, and while it is off OnFixedStep works
 * through the fades. OnTriggerEnter finds the control on the touching body, applies the effect
 * and, unless that was refused, stamps the game time and switches the collider off. OnFixedStep
 * then drives SetAlpha from those stamps, where 0 means the phase is not running, and enables the
 * collider again once the fade-in is complete.
 */
#include "characters/RQ_Bonus.h"

#include <algorithm>
#include <limits>

#include "characters/RQ_Weapone.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_DistanceViewLight.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarControl.h"

namespace {
constexpr float kFadeOutMs = 150;
constexpr float kFadeInMs = 800;
constexpr float kHiddenMs = 3000;
}  // namespace

void RQ_Bonus::OnCreate() {
    eng::Transform* tr = transform();
    g_pos = tr->position();
    pos = {g_pos.x, g_pos.z};
    useCollider = object()->GetComponentInChildren<eng::Collider>(true);
    useLight = object()->GetComponentInChildren<eng::Light>(true);
    if (eng::Light* l = useLight.get()) {
        distanceLight = l->object()->GetComponent<RQ_DistanceViewLight>();
        // Must be read before SetAlpha(0) below scales the range to 0, or the light would keep no
        // range for good.
        baseLightRange = l->range;
    }
    meshRenderer = object()->GetComponentInChildren<eng::MeshRenderer>(true);
    if (eng::MeshRenderer* r = meshRenderer.get()) mat = r->material();
    bonuses.push_back(this);
    rot = eng::Quat::AngleAxis(rotateSpeed, eng::Vec3::Forward());
    if (eng::Collider* c = useCollider.get()) c->SetEnabled(false);
    SetAlpha(0);
}

void RQ_Bonus::OnDestroy() {
    std::erase_if(bonuses, [this](const eng::Ref<RQ_Bonus>& r) { return !r || r.get() == this; });
}

void RQ_Bonus::SetAlpha(float a) {
    if (mat) {
        eng::Color c = mat->color();
        c.a = a;
        mat->SetColor(c);
    }
    const bool on = a > std::numeric_limits<float>::denorm_min();
    if (eng::Light* l = useLight.get()) {
        l->range = baseLightRange * a;
        // A light of no range still takes a light slot: off while hidden. The distance fader, when
        // there is one, switches it on again.
        if (!on) l->SetEnabled(false);
        else if (!distanceLight) l->SetEnabled(true);
    }
    if (eng::MeshRenderer* r = meshRenderer.get()) r->SetEnabled(on);
    if (RQ_DistanceViewLight* d = distanceLight.get()) d->SetEnabled(on);
}

bool RQ_Bonus::PlusOne(RQ_Control* control) const {
    if (!control) return false;
    // The first weapon of this type decides: if its AddOne gives false, later ones of the same
    // type are not tried.
    for (const auto& r : control->weapones)
        if (RQ_Weapone* w = r.get(); w && w->isType(type)) return w->AddOne();
    return false;
}

void RQ_Bonus::InitToBlock() { eng::Log::Warning("Need imp"); }

void RQ_Bonus::OnTriggerEnter(eng::Collider* other) {
    // Two colliders of one car may enter in the same step: the first one takes it.
    eng::Collider* own = useCollider.get();
    if (!other || (own && !own->enabled())) return;
    eng::Body* body = other->attachedBody();
    RQ_Control* control = body ? body->object()->GetComponent<RQ_Control>() : nullptr;
    if (!control) return;
    switch (type) {
        case BonusType::BonusBron: {
            RQ_CarControl* car = control->ToCar();
            RQ_CarBron* bron = car ? car->bron.get() : nullptr;
            if (!bron) return;
            bron->Use();
            break;
        }
        case BonusType::BonusKey:
            // When AddLive gives false, the return comes before the time stamps, so the pickup
            // stays shown and can still be taken.
            if (!control->AddLive(30)) return;
            break;
        default:
            if (!PlusOne(control)) return;
            break;
    }
    if (!isLog) {
        isLog = true;
        eng::Log::Info("imp it Bonus - SetFullScreenFlashVisible");
    }
    const float now = RQ_Zelqa_Time::GameThisFrame;
    // Both clocks start together: the hidden time counts from the take, not from the end of the
    // fade-out.
    time_hide = start_hide_time = now;
    start_show_time = 0;
    if (own) own->SetEnabled(false);
    if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(transform(), TakeParticles.get());
}

void RQ_Bonus::OnFixedStep() {
    const float now = RQ_Zelqa_Time::GameThisFrame;
    eng::Transform* tr = transform();
    // Multiplied on the right, so a tilted pickup spins about its own z axis.
    tr->SetRotation(tr->rotation() * rot);
    eng::Collider* c = useCollider.get();
    if ((c && c->enabled()) || !wasOpened) return;
    if (start_hide_time > 0) {
        const float t = now - start_hide_time;
        if (t < kFadeOutMs) {
            SetAlpha(1 - t / kFadeOutMs);
        } else {
            start_hide_time = 0;
            SetAlpha(0);
        }
    }
    if (start_show_time > 0) {
        const float t = now - start_show_time;
        if (t < kFadeInMs) {
            SetAlpha(t / kFadeInMs);
        } else {
            start_show_time = 0;
            SetAlpha(1);
            if (c) c->SetEnabled(true);
        }
    }
    // Stands after the fade-in block, so the fade itself begins on the next step. A pickup taken
    // at 10000 ms is invisible from about 10150, starts to return just after 13000 and can be
    // taken again at about 13800.
    if (time_hide > 0 && now - time_hide > kHiddenMs) {
        start_show_time = now;
        time_hide = 0;
    }
}

QV_COMPONENT(RQ_Bonus);
