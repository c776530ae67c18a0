/*
 * Groups the tuning values of each driving aid with the state that aid keeps between physics
 * steps. Describe lists the tuning values, while results and timers stay out of it. The aids take
 * the car as an argument and hold no pointer to it; ph_car supplies it for the regular step. Since
 * yaw_control remembers rates and times from earlier steps, each car needs its own instance.
 */
#pragma once
// A car's driving-aid settings and the aids run once per physics step after the wheel forces:
// counter-steer stability, yaw-rate limiter (with an optional left-right blocker) and roll aid.
// Also carries the tyre-anchor creep setting the wheels read.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_CarPh;

class RQ_ParamCar : public eng::Component {
public:
    struct AntySlide {
        bool is_enabled = true;
        float dist_cm = 2.3f;  // how far the tyre anchor may stay behind the contact point
        static void Describe(eng::Fields& f) {
            f.Add("is_enabled", &AntySlide::is_enabled);
            f.Add("dist_cm", &AntySlide::dist_cm);
        }
    };

    struct CarSettingVSC {
        bool enabled = true;
        // At 30, a yaw rate of 0.5 rad/s asks for 15 degrees before the dead zone is taken off.
        float val = 30;         // degrees of counter-steer per rad/s of yaw rate
        // Limit on the correction to either side, applied after the smoothing step.
        float max_ange = 45;    // degrees
        float dead_zone = 2.2f; // degrees
        // Copy of the last correction written while enabled.
        float result_vcs = 0;
        void Update(RQ_CarPh* car);
        static void Describe(eng::Fields& f) {
            f.Add("enabled", &CarSettingVSC::enabled);
            f.Add("val", &CarSettingVSC::val);
            f.Add("max_ange", &CarSettingVSC::max_ange);
            f.Add("dead_zone", &CarSettingVSC::dead_zone);
        }
    };

    struct YawControl {
        bool enabled = true;
        float border = 0.2f;
        // Share of the yaw rate removed per step while it is falling and the steering is centred:
        // 0.02 keeps 98 percent.
        float damping = 0.02f;
        // Read at the absolute yaw rate in rad/s. The default falls from about 1 near zero to 0.03
        // near 1.07.
        eng::AnimationCurve damping_by_diff = DefaultDampingByDiff();
        // Scales the block on every build-up step, so a value below 1 makes it level off.
        float yaw_cof = 0.4f;
        // Compared with differences of the game clock, so it must be in that clock's unit.
        float damping_time = 400;  // ms
        // Works independently of enabled: the left-right blocker runs even with the limiter off.
        bool after_up = false;
        // Absolute yaw rate last used to read the curve; unchanged while the rate falls.
        float diff_speeds = 0;
        // Signed yaw rate after limiting but before the left-right blocker acts.
        float last_angular_yaw = 0;
        // Share of the yaw rate the blocker removes per step, capped at 1, which stops the yaw
        // completely.
        float block_yaw = 0;
        float last_left_time = 0;
        float last_right_time = 0;
        float mul_val = 0;
        float old_yaw_speed = 0;
        void Update(RQ_CarPh* car);
        void UpdateAfterUp(RQ_CarPh* car);
        static eng::AnimationCurve DefaultDampingByDiff();
        static void Describe(eng::Fields& f) {
            f.Add("enabled", &YawControl::enabled);
            f.Add("border", &YawControl::border);
            f.Add("damping", &YawControl::damping);
            f.Add("damping_by_diff", &YawControl::damping_by_diff);
            f.Add("yaw_cof", &YawControl::yaw_cof);
            f.Add("damping_time", &YawControl::damping_time);
            f.Add("after_up", &YawControl::after_up);
        }
    };

    struct Rolling {
        bool enabled = true;
        // Absolute roll rate in rad/s above which the aid leaves the car alone.
        float skipIfRolligOver = 0.8f;
        // Change made to the roll rate in the last step, zero when the aid did not act.
        float result_val = 0;
        // Absolute roll rate, measured only while the car stands on one side's wheels.
        float rolling = 0;
        void Update(RQ_CarPh* car);
        static void Describe(eng::Fields& f) {
            f.Add("enabled", &Rolling::enabled);
            f.Add("skipIfRolligOver", &Rolling::skipIfRolligOver);
        }
    };

    // Takes its steering value from the caller, and UpdateCarPh does not run it.
    struct YawByCurve_AI {
        bool is_enabled = false;
        // Read at the absolute steering value. Results above 1 act as 1, and negative ones turn
        // the damping off.
        eng::AnimationCurve curve = DefaultCurve();
        float time_curve = 0;
        float damping = 0;
        void Apply(RQ_CarPh* carPh, float v_left);
        static eng::AnimationCurve DefaultCurve();
        static void Describe(eng::Fields& f) {
            f.Add("is_enabled", &YawByCurve_AI::is_enabled);
            f.Add("curve", &YawByCurve_AI::curve);
            f.Add("time_curve", &YawByCurve_AI::time_curve);
            f.Add("damping", &YawByCurve_AI::damping);
        }
    };

    // Setting groups with update routines that no car runs.
    struct XVelocity {
        bool enabled = true;
        eng::AnimationCurve curve = eng::AnimationCurve::Linear(0, 0, 1, 1);
        float damping = 0.05f;
        // Forward speed at which the damping reaches full strength; zero or less removes this
        // scaling.
        float min_speed = 20;
        void Update(RQ_CarPh* car);
        static void Describe(eng::Fields& f) {
            f.Add("enabled", &XVelocity::enabled);
            f.Add("curve", &XVelocity::curve);
            f.Add("damping", &XVelocity::damping);
            f.Add("min_speed", &XVelocity::min_speed);
        }
    };
    struct FlyAlign {
        bool enabled = true;
        // Compared with the sine of the tilt, so 0.3 is about 17 degrees.
        float dead_zone_pitch = 0.3f;
        float dead_zone_roll = 0.3f;
        float damping_pitch = 0.05f;
        float damping_roll = 0.1f;
        void Update(RQ_CarPh* car);
        static void Describe(eng::Fields& f) {
            f.Add("enabled", &FlyAlign::enabled);
            f.Add("dead_zone_pitch", &FlyAlign::dead_zone_pitch);
            f.Add("dead_zone_roll", &FlyAlign::dead_zone_roll);
            f.Add("damping_pitch", &FlyAlign::damping_pitch);
            f.Add("damping_roll", &FlyAlign::damping_roll);
        }
    };
    struct Collision {
        eng::Vec3 damping{0.9f, 0.95f, 0.9f};
        float dead_zone = 0.4f;
        void Update(RQ_CarPh*) {}
        static void Describe(eng::Fields& f) {
            f.Add("damping", &Collision::damping);
            f.Add("dead_zone", &Collision::dead_zone);
        }
    };

    AntySlide antySlide;
    CarSettingVSC vsc;
    YawControl yaw_control;
    Rolling rolling;
    YawByCurve_AI yawByCurve_ai;
    // While this is empty or its car has no body, UpdateCarPh does nothing. Describe leaves it
    // out, so code has to set it.
    eng::Ref<RQ_CarPh> ph_car;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("antySlide", &RQ_ParamCar::antySlide);
        f.Add("vsc", &RQ_ParamCar::vsc);
        f.Add("yaw_control", &RQ_ParamCar::yaw_control);
        f.Add("rolling", &RQ_ParamCar::rolling);
        f.Add("yawByCurve_ai", &RQ_ParamCar::yawByCurve_ai);
    }

    // The three aids in order: counter-steer, yaw limiter, roll aid.
    void UpdateCarPh();
};
