#include "vehicles/RQ_CarLights.h"

#include "library/RQ_Zelqa_Time.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarLight.h"
#include "vehicles/RQ_CarPh.h"

using State = RQ_CarLight::State;

void RQ_CarLights::OnCreate() { car = object()->GetComponent<RQ_CarControl>(); }

void RQ_CarLights::OnUpdate() {
    State b = State::Def;
    RQ_CarControl* c = car.get();
    if (c && c->ph_car && c->input) {
        const RQ_CarPh::UserInput& ui = c->ph_car->user_input;
        if (ui.v_break > 0.1f || ui.v_hadbreak > 0.1f) b = State::On;
    }
    // Lamps that are not broken keep their place in the list, so an index walk is safe here.
    for (size_t i = 0; i < lights.size(); ++i)
        if (RQ_CarLight* l = lights[i].get(); l && l->IsBack && !l->isDead()) l->SetState(b);
    if (use_blink) {
        const float now = RQ_Zelqa_Time::Game();
        if (now - blink_time > 200) {
            is_blink_show = !is_blink_show;
            blink_time = now;
            if (is_blink_show) SetEnableFront(true);
            else SetEnableFrontLow(true);
        }
    }
}

void RQ_CarLights::SetEnableFront(bool is_enable) {
    for (size_t i = 0; i < lights.size(); ++i)
        if (RQ_CarLight* l = lights[i].get(); l && !l->IsBack && !l->isDead())
            l->SetState(is_enable ? State::On : State::Def);
}

void RQ_CarLights::SetEnableFrontLow(bool is_enable) {
    for (size_t i = 0; i < lights.size(); ++i)
        if (RQ_CarLight* l = lights[i].get(); l && !l->IsBack && !l->isDead())
            l->SetState(is_enable ? State::OnLow : State::Def);
}

void RQ_CarLights::SetEnableBlink(bool is_enable) {
    if (is_enable == use_blink) return;
    use_blink = is_enable;
    if (!is_enable) SetEnableFront(true);
}

void RQ_CarLights::DestroySelf() {
    // Each lamp takes itself out; one that does not (it belongs to another car's list, or is gone)
    // is taken out here, so the loop always ends.
    while (!lights.empty()) {
        RQ_CarLight* first = lights.front().get();
        if (first) first->DestroySelf();
        if (!lights.empty() && lights.front().get() == first) lights.erase(lights.begin());
    }
}

QV_COMPONENT(RQ_CarLights);
