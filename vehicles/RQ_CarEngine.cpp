/*
 * Simulates engine speed and gear, and from them the drive and brake demands stored in RQ_CarPh.
 * After Init, ManualFixedUpdate runs each step: it moves rpm towards a target, lets UpdateGear
 * shift on it, writes the demands and updates the sound. UpdateGear reads the val_up that
 * UpdateCarBase wrote in the previous step, so the order of these calls matters.
 */
#include "vehicles/RQ_CarEngine.h"

#include <cmath>

#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Body.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"

QV_COMPONENT(RQ_CarEngine);

void RQ_CarEngine::Init(RQ_CarPh* phCar) {
    car = phCar;
    carControl = phCar ? phCar->car.get() : nullptr;
    if (eng::AudioSource* s = source.get()) s->Play();
}

float RQ_CarEngine::GetCurCoff() const {
    if (cur_gear == -1) return gear_back;
    if (cur_gear < 0 || cur_gear >= int(gears.size())) return 0;
    return gears[size_t(cur_gear)];
}

float RQ_CarEngine::GetNewRPM() const {
    const RQ_CarPh* ph = car.get();
    const eng::Body* body = ph->body.get();
    float radius = 30;
    if (!ph->wheels.empty())
        if (const RQ_CarPhWheel* w = ph->wheels.front().get()) radius = w->GetRadiusWithTireMM();
    // With velocity over radius at 30, first gear 4.2 and top_gear 3.5, the target is 30 * 4.2 *
    // 3.5 * 9.549, about 4211.
    float target = std::fabs(body->LocalVelocity().z) / radius * GetCurCoff() * top_gear * 60.0f / (2.0f * eng::kPi);
    // Tested before is_fly, so a car in the air without throttle idles; NaN from a zero radius at
    // standstill also ends here.
    if (std::isnan(target) || std::fabs(ph->user_input.v_up) < 0.05f)
        target = RQ_mRandom::Range(750.0f, 1100.0f);  // idle
    else if (is_fly)
        target = float(RQ_mRandom::Range(8500, 9000));  // free revving
    return target;
}

void RQ_CarEngine::ManualFixedUpdate() {
    RQ_CarPh* ph = car.get();
    if (!ph || !ph->body) return;
    is_fly = ph->is_fly;
    const float target = GetNewRPM();
    rpm = RQ_CarPhWheel::FloatStep2(rpm, target, is_fly ? 90.0f : 60.0f, 0.02f);
    UpdateGear();
    UpdateCarBase();
    const float since = (RQ_Zelqa_Time::Game() - time_change_gear) / 100.0f;
    // Nonzero only within 100 ms of a shift: 40 ms gives 0.4, 120 ms gives 0. UpdateCarBase cuts
    // the drive while it is nonzero.
    alpha_change_gear = since > 1 ? 0.0f : since;
    UpdateSound();
}

void RQ_CarEngine::UpdateGear() {
    const float now = RQ_Zelqa_Time::Game();
    const float vu = car->val_up;
    // Time in the air restarts the wait, so no shift comes until over a second after landing.
    if (time_change_gear == 0 || is_fly) time_change_gear = now;
    if (!(now - time_change_gear > 1000)) return;
    if (cur_gear <= 0 && vu > 0) {
        cur_gear = 1;
        time_change_gear = now;
    }
    if (cur_gear >= 0 && vu < 0) {
        cur_gear = -1;
        time_change_gear = now;
    }
    if (!(rpm > 7500 || rpm < 4500)) return;
    if (std::fabs(vu) <= 0.001f) return;
    // First is the lowest forward gear; without this, low rpm would shift down into neutral.
    if (vu > 0 && rpm < 4500 && cur_gear == 1) return;
    if (vu < 0 && rpm < 4500 && cur_gear == -1) return;
    // Between 4500 and 7500 the gear holds. At 7600 second goes to third, while fifth stays
    // because index 6 is out of range.
    const int next = rpm > 7500 ? cur_gear + 1 : cur_gear - 1;
    if (next >= -1 && next < int(gears.size())) {
        cur_gear = next;
        time_change_gear = now;
    }
}

void RQ_CarEngine::UpdateCarBase() {
    RQ_CarPh* ph = car.get();
    const float v = ph->speed * 3.6f;
    const float u = ph->user_input.v_up;
    const float b = ph->user_input.v_break;
    float drive = 0;
    float brake = 0;
    if (u != 0) {
        drive = forward.Evaluate(std::fabs(v) / 100.0f) * u;
        brake = b;
    } else if (b > 0) {
        if (v < 20) {
            drive = -b * back.Evaluate(std::fabs(v) / 100.0f);  // the brake pedal reverses the car
            brake = 0;
        } else {
            brake = b;
        }
    } else {
        // With no pedal, 10 km/h gets a brake of 0.01 and 1 km/h gets 1; rolling backwards slower
        // than 15 also gets 1.
        brake = std::fabs(v) < 15 ? (v < 2 ? 1.0f : 0.01f) : b;  // coast braking to a stop
    }
    ph->val_break = brake;
    ph->val_up = drive * ph->user_input.v_azot_mul * (alpha_change_gear == 0 ? 1.0f : 0.0f);
    if (v > 100) {
        eng::Body* body = ph->body.get();
        // A drag rather than a hard cap: at 115 km/h each step removes 0.05% of the velocity, and
        // from 130 upwards 0.1%.
        body->SetVelocity(body->velocity() * (1 - 0.001f * std::fmin((v - 100) / 30, 1.0f)));
    }
}

void RQ_CarEngine::UpdateSound() {
    eng::AudioSource* s = source.get();
    if (!s) return;
    const RQ_CarControl* cc = carControl.get();
    const float dist = cc ? cc->distToCam : 0.0f;
    bool want = false;
    // Beyond 1.3 times its range, or at a volume of 0.05 or less, the source is switched off.
    if (!(dist > 1.3f * s->maxDistance)) {
        rpm_alpha = eng::Clamp(rpm, 0, 9000) / 9000.0f;
        use_volume = volumeCurve.Evaluate(rpm_alpha);
        if (use_volume > 0.05f) {
            s->volume = use_volume;
            use_pith = pitchCurve.Evaluate(rpm_alpha);
            s->pitch = use_pith;
            want = true;
        }
    }
    if (s->enabled() != want) {
        s->SetEnabled(want);
        // A disabled source stops; an enabled one plays its loop again.
        if (want && !s->isPlaying()) s->Play();
    }
}
