/*
 * Drives a lamp's brightness as a small state machine with a fade. The setters end in SetState,
 * which turns the state into a target alpha of 0 or 1; SetNeedAlpha then wakes the component so
 * that FadeStep runs in the physics steps, and FadeStep puts it back to sleep once the lamp is
 * dark. A lamp also belongs to two registers, the car's lamp list and the damage hub, which a
 * broken lamp leaves and a repaired one joins again.
 */
#include "vehicles/RQ_CarLight.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/RQ_CarLights.h"

using eng::Color;
using eng::Vec3;

namespace {

// The smallest positive float, so the comparisons below amount to "not equal". A fade therefore
// ends only by landing exactly on its target.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

void SetMainColor(eng::MeshRenderer* r, Color c) {
    if (!r) return;
    if (auto m = r->material()) m->SetColor(c);
}

// The search includes inactive objects because the glow is hidden whenever the lamp is off.
eng::MeshRenderer* FindGlow(eng::SceneObject* o) {
    for (eng::MeshRenderer* r : o->GetComponentsInChildren<eng::MeshRenderer>(true))
        if (r->object()->name.find("Oreol") != std::string::npos) return r;
    return nullptr;
}

}  // namespace

void RQ_CarLight::OnCreate() {
    lights_ = object()->GetComponentInParent<RQ_CarLights>();
    hub_ = object()->GetComponentInParent<RQ_CarDamage>();
    Join();
    mesh = object()->GetComponent<eng::MeshRenderer>();
    SetMainColor(mesh.get(), Color(0, 0, 0, 1));
    oreol = FindGlow(object());
    SetMainColor(oreol.get(), Color(0, 0, 0, 1));
    useLight = object()->GetComponentInChildren<eng::Light>(true);
    if (eng::Light* l = useLight.get()) {
        lightDefRange = l->range;
        l->color = UseColor;
        // Dark until the lamp fades up (a lamp that is off lights nothing).
        l->range = 0;
        l->SetEnabled(false);
    }
    // curState stays Unknown here, so a first SetState(Def) is not taken for a repeat.
    Enabled(false);
}

// Runs at creation and again on repair, hence the check that keeps a lamp from being listed twice.
void RQ_CarLight::Join() {
    if (RQ_CarLights* ls = lights_.get()) {
        bool in = false;
        for (const auto& r : ls->lights) in = in || r.get() == this;
        if (!in) ls->lights.push_back(this);
    }
    if (RQ_CarDamage* hub = hub_.get()) hub->AddPoint(this);
}

// Expired references are swept out along with this lamp.
void RQ_CarLight::Leave() {
    if (RQ_CarLights* ls = lights_.get())
        std::erase_if(ls->lights, [this](const eng::Ref<RQ_CarLight>& r) { return r.get() == this || !r; });
    if (RQ_CarDamage* hub = hub_.get()) hub->RemovePoint(this);
}

void RQ_CarLight::DestroySelf() { Leave(); }

void RQ_CarLight::Enabled(bool setEnabled) {
    if (eng::MeshRenderer* g = oreol.get()) g->object()->SetActive(setEnabled);
    SetEnabled(setEnabled);
}

// Takes the first fade step at once: a dark lamp shows 0.25 in the same call instead of waiting
// for a physics step.
void RQ_CarLight::SetNeedAlpha(float set) {
    if (!(std::fabs(set - needAlpha) > kTiny)) return;
    needAlpha = set;
    Enabled(true);
    FadeStep();
}

void RQ_CarLight::FadeStep() {
    if (std::fabs(curAlpha - needAlpha) > kTiny) {
        curAlpha += needAlpha > curAlpha ? 0.25f : -0.15f;
        // Steps are not trimmed to the target; the clamp makes the ends exact. Rising takes four
        // steps (0.25, 0.5, 0.75, 1), falling seven (0.85, 0.7 and so on to 0.1, then -0.05
        // clamped to 0).
        curAlpha = eng::Clamp01(curAlpha);
        UseColor.a = curAlpha;
        SetMainColor(oreol.get(), UseColor);
        if (eng::MeshRenderer* m = mesh.get())
            if (auto mat = m->material()) {
                Color c = mat->color();
                // Just the red channel changes, so the green of a broken lamp survives its
                // fade-out.
                c.r = curAlpha;
                mat->SetColor(c);
            }
        if (eng::Light* l = useLight.get()) {
            l->range = curAlpha * lightDefRange;
            l->SetEnabled(curAlpha > 0);  // an engine light of no range would still take a slot
        }
    } else if (!(needAlpha > kTiny)) {
        // Reached one step after the alpha got to 0. A lamp at full brightness stays enabled.
        Enabled(false);
    }
}

// Repeating the current state costs nothing, which matters because the tail lamps are set each
// frame.
void RQ_CarLight::SetState(State set) {
    if (set == curState) return;
    if (curState == State::Dead) Join();
    curState = set;
    if (set == State::Dead) {
        Leave();
        SetMainColor(mesh.get(), Color(0, 1, 0, 1));
    }
    SetNeedAlpha(set == State::On || set == State::OnLow ? 1.0f : 0.0f);
}

// A broken lamp ignores the switches; Fix goes straight to SetState and so can revive it.
void RQ_CarLight::SetEnable(bool on) {
    if (!isDead()) SetState(on ? State::On : State::Def);
}

void RQ_CarLight::SetEnableLow(bool on) {
    if (!isDead()) SetState(on ? State::OnLow : State::Def);
}

void RQ_CarLight::SetEnableBack(bool is_enable, bool) {
    if (!isDead() && IsBack) SetState(is_enable ? State::On : State::Def);
}

void RQ_CarLight::Damage(Vec3 pos, Vec3, Vec3, float value, RQ_CarDamage::CarDamageType) {
    eng::MeshRenderer* g = oreol.get();
    if (isDead() || !g) return;
    const float d = Vec3::Distance(pos, g->transform()->position());
    // A hit of 1000 at distance 0.4 gives 2500 and breaks the lamp; at 0.6 it gives 1667 and does
    // not.
    if (d < 1 && value / d > 2000) SetState(State::Dead);
}

QV_COMPONENT(RQ_CarLight);
