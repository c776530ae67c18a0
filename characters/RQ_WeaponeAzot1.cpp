/*
 * Runs the nitro flame from one intensity value, curAlpha. Init clones the flame to the exhaust
 * points, gathers lights and particles, and puts the flame out. Fire spends a charge and takes the
 * first step; later fixed steps raise or lower the intensity by the time since last_time_shot.
 * SetAlpha passes it on to the material, the lights, the object's active state and the car's
 * azot_mul.
 */
#include "characters/RQ_WeaponeAzot1.h"

#include <algorithm>
#include <limits>

#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

namespace {
// The smallest positive float, so comparing with it means "above zero": 0 is out, 0.06 is lit.
constexpr float kVisible = std::numeric_limits<float>::denorm_min();
}

RQ_WeaponeAzot1::RQ_WeaponeAzot1() {
    type = Type::CarAzot;
    canSelectIfOldWeaponeBeganEmpty = false;
}

void RQ_WeaponeAzot1::Init() {
    RQ_Weapone::Init();
    car = object()->GetComponentInParent<RQ_CarControl>();
    eng::SceneObject* flame = view.get();
    if (flame) {
        if (eng::MeshRenderer* r = flame->GetComponent<eng::MeshRenderer>()) {
            mat = r->material();
            if (mat) mat->SetColor(eng::Color(0, 0, 0, 1));
        }
        // Read before the closing SetAlpha(0) shrinks the range to 0, because later ranges are
        // multiples of this value.
        if (eng::Light* l = flame->GetComponent<eng::Light>()) baseLightRage = l->range;
        // A flame at every exhaust point of the car, placed as the flame sits on the weapon.
        eng::Transform* me = transform();
        eng::Transform* viewParent = flame->transform()->parent();
        eng::Transform* mount = me->parent();
        if (mount && viewParent) {
            // The flame's pose in the weapon's own space; applying it to an exhaust point gives
            // the copy the same offset and turn there.
            const eng::Vec3 relPos = me->InverseTransformPoint(flame->transform()->position());
            const eng::Quat relRot = eng::Quat::Inverse(me->rotation()) * flame->transform()->rotation();
            const std::vector<eng::Transform*> points = mount->children();
            for (eng::Transform* p : points) {
                if (p->object()->name != "Azot") continue;
                eng::SceneObject* copy = object()->world()->Clone(flame, viewParent);
                if (!copy) continue;
                copy->transform()->SetPositionAndRotation(p->TransformPoint(relPos), p->rotation() * relRot);
                if (eng::MeshRenderer* r = copy->GetComponent<eng::MeshRenderer>(); r && mat) r->SetSharedMaterial(mat);
            }
        }
    }
    // Gathered after the cloning, so that copies placed under this object are in the lists too.
    lights.clear();
    for (eng::Light* l : object()->GetComponentsInChildren<eng::Light>(true)) lights.push_back(l);
    systesm.clear();
    for (eng::ParticleSystem* p : object()->GetComponentsInChildren<eng::ParticleSystem>(true)) systesm.push_back(p);
    initDone_ = true;
    // curAlpha starts at -1 and is_visible at true, so this call passes both early returns and
    // does deactivate the object.
    SetAlpha(0);
}

void RQ_WeaponeAzot1::Fire() {
    if (itemCount() <= 0 || curAlpha >= kVisible) return;
    if (eng::AudioSource* a = StartSound.get()) a->Play();
    MinusOneItem();
    // The object is inactive while the flame is out, so the first step is taken here; going from 0
    // to 0.06 makes SetAlpha activate it.
    NitroStep();
}

void RQ_WeaponeAzot1::OnFixedStep() { NitroStep(); }

void RQ_WeaponeAzot1::NitroStep() {
    if (!initDone_) return;
    RQ_CarControl* c = car.get();
    const bool burning = RQ_Zelqa_Time::GameThisFrame - last_time_shot < kBurnMs && !(c && c->kill);
    float a = std::max(curAlpha, 0.0f);
    if (burning) {
        if (c) {
            const RQ_InputControl* in = c->input.get();
            // 3.6 turns m/s into km/h. From 0 the first gain is 0.015, and at 1 it would still be
            // 0.005, hence the clamp below.
            if (!c->is_fly && c->body_linear.z * 3.6f > 10 && in && in->GetVal(RQ_InputControl::But::Car_Gaz) > 0)
                c->cam_add_fov += (1 - c->cam_add_fov) * 0.01f + 0.005f;
            c->cam_add_fov = std::clamp(c->cam_add_fov, 0.0f, 1.0f);
        }
        SetEmission(true);
        a += 0.06f;
    } else {
        SetEmission(false);
        a -= 0.06f;
        if (c) c->cam_add_fov = std::clamp(c->cam_add_fov * 0.98f, 0.0f, 1.0f);
    }
    // The clamp ends the fade on exactly 0, as the kVisible test needs: 1 falls to about 0.04 in
    // 16 steps and to 0 in the 17th.
    SetAlpha(std::clamp(a, 0.0f, 1.0f));
}

void RQ_WeaponeAzot1::SetEmission(bool on) {
    eng::ParticleSystem* first = systesm.empty() ? nullptr : systesm[0].get();
    if (!first || first->emissionEnabled == on) return;
    for (const auto& s : systesm)
        if (eng::ParticleSystem* p = s.get()) p->emissionEnabled = on;
}

void RQ_WeaponeAzot1::SetAlpha(float a) {
    if (a == curAlpha) return;
    curAlpha = a;
    if (mat) mat->SetColor(eng::Color(a, 0, 0, 1));
    for (const auto& r : lights)
        if (eng::Light* l = r.get()) l->range = baseLightRage * a;
    // The active state and the drive multiplier change only when the flame crosses between out and
    // lit, not on every fade step.
    const bool visible = curAlpha >= kVisible;
    if (visible == is_visible) return;
    is_visible = visible;
    object()->SetActive(visible);
    if (RQ_CarControl* c = car.get()) c->azot_mul = visible ? 2.0f : 1.0f;
}

QV_COMPONENT(RQ_WeaponeAzot1);
