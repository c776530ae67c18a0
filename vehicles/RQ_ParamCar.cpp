/*
 * Corrects a car's steering and spin from its body's local velocities. UpdateCarPh checks the car
 * and body once, and the three aids it runs rely on that check. The first only sets the correction
 * angle val_ang_vsc; the other two rewrite the angular velocity, so the roll aid reads what the
 * yaw limiter left. The steering-curve, sideways-speed and levelling routines stand outside this
 * chain and check their own arguments.
 */
#include "vehicles/RQ_ParamCar.h"

#include <cmath>

#include "library/RQ_Zelqa_Base.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Body.h"
#include "vehicles/RQ_CarPh.h"

QV_COMPONENT(RQ_ParamCar);

using eng::Vec3;

eng::AnimationCurve RQ_ParamCar::YawControl::DefaultDampingByDiff() {
    return eng::AnimationCurve({{-0.003818795f, 1.007851f, -2.628527f, -2.628527f},
                                {0.1939121f, 0.432912f, -1.660132f, -1.660132f},
                                {1.070631f, 0.03269015f, -0.08073059f, -0.08073059f}});
}

eng::AnimationCurve RQ_ParamCar::YawByCurve_AI::DefaultCurve() {
    return eng::AnimationCurve({{-0.008720931f, 0.9999999f, -0.07726785f, -0.07726785f},
                                {0.1750737f, 0.7924511f, -2.728105f, -2.728105f},
                                {0.5600775f, -0.02987411f, 0, 0}});
}

void RQ_ParamCar::UpdateCarPh() {
    RQ_CarPh* car = ph_car.get();
    if (!car || !car->body) return;
    vsc.Update(car);
    yaw_control.Update(car);
    rolling.Update(car);
}

void RQ_ParamCar::CarSettingVSC::Update(RQ_CarPh* car) {
    if (!enabled) {
        // Clears the last correction, which would otherwise stay in force after switching off.
        car->val_ang_vsc = 0;
        return;
    }
    eng::Body* body = car->body.get();
    const float w = -body->LocalAngularVelocity().y;
    const float s = -body->LocalVelocity().x;
    const float a = car->val_ang;
    float b = 0;
    // Corrects only when yaw and sideways motion have opposite signs here and the steering is not
    // more than 0.5 the other way. A yaw rate of 0.2 rad/s at val 30 gives 6 degrees.
    if (a > -0.5f && w < 0 && s > 0) b = std::fabs(w) * val;
    else if (a < 0.5f && w > 0 && s < 0) b = -std::fabs(w) * val;
    // Subtracting the dead zone avoids a jump at its edge: with 2.2, an angle of 6 becomes 3.8 and
    // 2.3 becomes 0.1.
    const float target = std::fabs(b) > dead_zone ? b - eng::Sign(b) * dead_zone : 0.0f;
    float v = RQ_Zelqa_Base::FloatStep(car->val_ang_vsc, target, 0.7f, 0.007f);
    v = eng::Clamp(v, -max_ange, max_ange);
    car->val_ang_vsc = v;
    result_vcs = v;
}

void RQ_ParamCar::YawControl::Update(RQ_CarPh* car) {
    eng::Body* body = car->body.get();
    Vec3 lav = body->LocalAngularVelocity();
    float y = lav.y;
    if (enabled) {
        const float ay = std::fabs(y);
        const float alast = std::fabs(last_angular_yaw);
        // A falling yaw rate is left alone while the driver steers and damped further when the
        // steering is centred. A steady or rising rate goes through the step from the last one,
        // with a curve factor that shrinks as the spin grows.
        if (ay < alast) {
            if (std::fabs(car->user_input.v_left) < 0.001f) y *= 1 - damping;
        } else {
            diff_speeds = ay;
            y = RQ_Zelqa_Base::FloatStep(last_angular_yaw, y, damping_by_diff.Evaluate(ay), 0);
        }
    }
    // Stored even while disabled, so switching the limiter on compares with a current rate, not a
    // stale one.
    last_angular_yaw = y;
    if (enabled) {
        lav.y = y;
        body->SetLocalAngularVelocity(lav);
    }
    if (after_up) UpdateAfterUp(car);
}

// Holding one side with no opposite input inside damping_time clears the block and leaves the yaw
// untouched. After a quick reversal, or just after the steering is released, the block builds up;
// later it fades by a tenth per step.
void RQ_ParamCar::YawControl::UpdateAfterUp(RQ_CarPh* car) {
    const float t = RQ_Zelqa_Time::Game();
    const float v = car->user_input.v_left;
    if (v > 0.1f) {
        last_left_time = t;
        if (!(t - last_right_time < damping_time)) {
            block_yaw = 0;
            return;
        }
    }
    if (v < -0.1f) {
        last_right_time = t;
        if (!(t - last_left_time < damping_time)) {
            block_yaw = 0;
            return;
        }
    }
    // At yaw_cof 0.4 and speed 50 the block goes 0.024, 0.0336 and on towards 0.04, so it settles
    // instead of growing without end.
    if (t - last_left_time < damping_time || t - last_right_time < damping_time)
        block_yaw = std::fmin(yaw_cof * (block_yaw + 0.001f * std::fabs(car->speed) + 0.01f), 1.0f);
    else
        block_yaw *= 0.9f;
    // The handbrake or a bot's collision drops the block at once, leaving the car free to spin.
    if (car->user_input.v_hadbreak < 0.01f && block_yaw > 0.00001f && !car->user_input.is_bot_collision_with_some_car) {
        eng::Body* body = car->body.get();
        Vec3 lav = body->LocalAngularVelocity();
        lav.y *= 1 - block_yaw;
        body->SetLocalAngularVelocity(lav);
    } else {
        block_yaw = 0;
    }
}

void RQ_ParamCar::Rolling::Update(RQ_CarPh* car) {
    // Needs at least two contacts on one side and none on the other; a single touching wheel does
    // not count.
    const bool oneSide = (car->left_col >= 2 && car->right_col == 0) || (car->left_col == 0 && car->right_col >= 2);
    if (!enabled || !oneSide) {
        result_val = 0;
        return;
    }
    eng::Body* body = car->body.get();
    Vec3 lav = body->LocalAngularVelocity();
    const float r = std::fabs(lav.z);
    rolling = r;
    if (r > skipIfRolligOver) {
        result_val = 0;
        return;
    }
    // On the right wheels the push grows with roll rate and sideways speed; on the left wheels it
    // is a fixed push.
    const float p = car->left_col < 2 ? (0.1f * r + 0.05f) * (0.05f * std::fabs(body->LocalVelocity().x) + 1) : -1.0f;
    // Added once per step. On the right wheels, a roll rate of 0.4 and sideways speed of 10 give
    // (0.04 + 0.05) * 1.5 = 0.135.
    result_val = p;
    lav.z += p;
    body->SetLocalAngularVelocity(lav);
}

void RQ_ParamCar::YawByCurve_AI::Apply(RQ_CarPh* carPh, float v_left) {
    if (!is_enabled || std::fabs(v_left) <= 0.01f || !carPh || !carPh->body) return;
    const float c = curve.Evaluate(std::fabs(v_left));
    // Removes at most a quarter of the yaw rate. With the default curve, steering of 0.175 reads
    // about 0.79 and keeps about 0.8 of the rate, while 0.56 reads below zero and keeps it all.
    const float mul = c < 0 ? 1.0f : 1 - 0.25f * std::fmin(c, 1.0f);
    eng::Body* body = carPh->body.get();
    Vec3 lav = body->LocalAngularVelocity();
    lav.y *= mul;
    body->SetLocalAngularVelocity(lav);
}

void RQ_ParamCar::XVelocity::Update(RQ_CarPh* car) {
    if (!enabled || !car || !car->body || car->wheels.empty() || car->user_input.v_hadbreak > 0.5f) return;
    eng::Body* body = car->body.get();
    Vec3 lv = body->LocalVelocity();
    const float share = float(car->num_wheel_contacts) / float(car->wheels.size());
    const float bySpeed = min_speed > 0 ? std::fmin(std::fabs(lv.z) / min_speed, 1.0f) : 1.0f;
    // With the default settings, all wheels down and forward speed 20 or more, a sideways speed of
    // 3.75 reads 0.5 and loses 2.5 percent per step.
    const float k = eng::Clamp01(curve.Evaluate(std::fabs(lv.x) * 10 / 75) * damping * share * bySpeed);
    lv.x *= 1 - k;
    body->SetLocalVelocity(lv);
}

void RQ_ParamCar::FlyAlign::Update(RQ_CarPh* car) {
    if (!enabled || !car || !car->body || !car->is_fly) return;
    eng::Body* body = car->body.get();
    const eng::Quat q = body->rotation();
    // Local axis that turns the car's up toward the world's up.
    const Vec3 toLevel = eng::Quat::Inverse(q) * Vec3::Cross(q * Vec3::Up(), Vec3::Up());
    Vec3 lav = body->LocalAngularVelocity();
    // Only the part beyond the dead zone acts, so the correction starts from zero at its edge.
    if (std::fabs(toLevel.x) > dead_zone_pitch) lav.x += (toLevel.x - eng::Sign(toLevel.x) * dead_zone_pitch) * damping_pitch;
    if (std::fabs(toLevel.z) > dead_zone_roll) lav.z += (toLevel.z - eng::Sign(toLevel.z) * dead_zone_roll) * damping_roll;
    body->SetLocalAngularVelocity(lav);
}
