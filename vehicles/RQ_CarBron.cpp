/*
 * Runs a car's shell from one timestamp: Use sets time_create, OnUpdate turns the elapsed game
 * time into brightness, and SetVisible(false) clears the stamp and disables the component.
 * OnCreate links the shell into the car's bron, which GetCanKill reads.
 */
#include "vehicles/RQ_CarBron.h"

#include <algorithm>

#include "library/RQ_Zelqa_Time.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/RQ_CarControl.h"

void RQ_CarBron::OnCreate() {
    car = object()->GetComponentInParent<RQ_CarControl>();
    if (RQ_CarControl* c = car.get()) c->bron = this;
    mesh = object()->GetComponent<eng::MeshRenderer>();
    if (eng::MeshRenderer* m = mesh.get()) mat = m->material();
    SetVisible(false);
}

void RQ_CarBron::Use() {
    SetVisible(true);
    time_create = std::max(RQ_Zelqa_Time::GameThisFrame, 0.001f);  // 0 means off
}

void RQ_CarBron::SetVisible(bool on) {
    if (eng::MeshRenderer* m = mesh.get()) m->SetEnabled(on);
    SetEnabled(on);
    if (!on) time_create = 0;
}

void RQ_CarBron::SetAlpha(float a) {
    if (mat) mat->SetColor(eng::Color(a, 0, 0, 1));
}

void RQ_CarBron::OnUpdate() {
    if (!GetUse()) return;
    const float t = RQ_Zelqa_Time::GameThisFrame - time_create;
    if (t < kFadeMs) SetAlpha(t / kFadeMs);
    // At t = 3700 this gives 1 - (3700 - 3400) / 600 = 0.5.
    if (t > kOnMs - kFadeMs) SetAlpha(1 - (t - (kOnMs - kFadeMs)) / kFadeMs);
    if (t > kOnMs) DoNotUse();
}

QV_COMPONENT(RQ_CarBron);
