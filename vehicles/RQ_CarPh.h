#pragma once
// The physics body of a drivable car: turns the driver command record into steering, drive and
// braking on the car's one rigid body. Owns the ray-cast wheels, the engine and gearbox and the
// driving aids. Stepped once per physics step by the car controller (ManualFixedUpdate).
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/RaycastFiltered.h"
#include "vehicles/RQ_CarEngine.h"
#include "vehicles/RQ_ParamCar.h"

namespace eng {
class Body;
}

class RQ_CarControl;
class RQ_CarPhWheel;

class RQ_CarPh : public eng::Component {
public:
    // Driver commands; the only way commands reach a car.
    struct UserInput {
        float v_up = 0;         // throttle 0..1
        float v_left = 0;       // steering -1..1, positive = left
        float v_break = 0;      // foot brake 0..1
        float v_hadbreak = 0;   // handbrake 0 or 1
        float v_azot_mul = 1;   // multiplier of the engine's drive output (nitro)
        float v_add_fake_speed_z = 0;  // extra local forward speed added each step, m/s
        bool is_bot_collision_with_some_car = false;

        // Commands of a car nobody drives (v_left keeps its value).
        void PlayerExit();
    };

    // Steer-to-point request of AI drivers.
    struct RotWheelToPoint {
        eng::Vec3 point;            // world position to steer toward
        float ange_dead_zone = 0;   // radians; smaller angles steer straight
        bool is_use = false;
    };

    eng::Ref<RQ_ParamCar> paramCar;
    eng::Ref<RQ_CarEngine> engine;
    std::vector<eng::Ref<RQ_CarPhWheel>> wheels;
    RotWheelToPoint to_point;
    UserInput user_input;
    eng::Ref<eng::Body> body;

    float val_up = 0;       // signed drive demand of the engine (this step, read next step)
    float val_break = 0;    // brake demand >= 0
    float ang = 0;          // steering angle, degrees, positive = left
    float ang_max = 0;      // current steering limit, degrees
    float val_ang = 0;      // steering angle used by the wheels this step
    float val_ang_vsc = 0;  // counter-steer added by the stability aid, degrees
    bool use_break_abs = true;
    float speed = 0;        // local forward velocity after the step, m/s
    bool is_fly = false;
    int num_wheel_contacts = 0;
    int left_col = 0;
    int right_col = 0;
    float leadingWheelsMul = 0;  // 1 / number of driven wheels (0 when there is none)
    bool in_menu = false;        // holds the visual wheel spin at 0
    bool isDrawDebug = false;
    float cam_jolt = 0;
    eng::Ref<RQ_CarControl> car;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("paramCar", &RQ_CarPh::paramCar);
        f.Add("engine", &RQ_CarPh::engine);
        f.Add("use_break_abs", &RQ_CarPh::use_break_abs);
        f.Add("in_menu", &RQ_CarPh::in_menu);
        f.Add("isDrawDebug", &RQ_CarPh::isDrawDebug);
    }

    // Binds the body; called once by the controller after every wheel was bound.
    void Init(RQ_CarControl* setCar, const std::vector<RQ_CarPhWheel*>& setWheels);
    // The physics step; called only by the controller.
    void ManualFixedUpdate();
    void SetMoveToPoint(bool setNeedUse, eng::Vec3 point, float angeDeadZone);
    // Every wheel moves its tyre anchor onto its contact point in the next step.
    void WasMovedResetForces();
    float GetAngeAlpha() const { return ang_max > 0 ? ang / ang_max : 0.0f; }
    float GetCamJolt() {
        float j = cam_jolt;
        cam_jolt = 0;
        return j;
    }
    void DrawDebug();

    // The body's pose at the start of this step (the wheels' frame for all three passes; the
    // simulation moves the body only after the step).
    eng::Vec3 StepPosition() const { return step_pos_; }
    eng::Quat StepRotation() const { return step_rot_; }
    // Reads the pose for a wheel pass run outside the step (tests, tools).
    void CacheStepPose();

    // The steering yaw of the steered wheels' frame for the current steering angle
    // (AngleAxis(-(val_ang + val_ang_vsc), up)), worked out once for all wheels of a pass.
    eng::Quat SteerYaw() const;

    // True once Init bound an engine; an unbound car does nothing in its step.
    bool IsBound() const { return bound_; }

    void OnDisable() override;

    // Steps 1 and 2 of the physics step, exposed for the controller and tests.
    void UpdateRotToPoint();
    void UpdateSteering();
    // Step 3: the wheels' rays, cast together (exposed for tests).
    void CastWheelRays();

private:
    std::vector<eng::GroupRay> wheel_rays_;
    std::vector<int> wheel_ray_of_;  // each wheel's ray in wheel_rays_, -1 for none
    bool bound_ = false;
    eng::Vec3 step_pos_;
    eng::Quat step_rot_;
    mutable float steer_yaw_angle_ = 0;
    mutable eng::Quat steer_yaw_ = eng::Quat::AngleAxis(0, eng::Vec3::Up());
};
