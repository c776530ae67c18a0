#include "vehicles/RQ_CarPh.h"

#include <cmath>

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarData.h"
#include "vehicles/RQ_CarEngine.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_ParamCar.h"

QV_COMPONENT(RQ_CarPh);

using eng::Vec3;

void RQ_CarPh::UserInput::PlayerExit() {
    v_up = 0;
    v_break = 0;
    v_hadbreak = 1;
    v_azot_mul = 1;
    v_add_fake_speed_z = 0;
    is_bot_collision_with_some_car = false;
}

namespace {

// A per-car instance of a component that sits on a template (or an inactive object): a clone of
// its object under the car with a reset local pose.
template <class T>
T* InstanceUnder(T* source, eng::SceneObject* car) {
    eng::World* world = car->world() ? car->world() : eng::World::Current();
    eng::SceneObject* copy = world->Clone(source->object(), car->transform());
    RQ_Zelqa_Help::ResetLocal(copy->transform());
    if (!copy->activeSelf()) copy->SetActive(true);
    return copy->GetComponent<T>();
}

}  // namespace

void RQ_CarPh::Init(RQ_CarControl* setCar, const std::vector<RQ_CarPhWheel*>& setWheels) {
    car = setCar;
    body = object()->GetComponent<eng::Body>();
    wheels.clear();
    wheels.reserve(setWheels.size());
    for (RQ_CarPhWheel* w : setWheels) wheels.push_back(w);

    RQ_ParamCar* pc = paramCar.get();
    if (pc && !pc->object()->activeInHierarchy()) pc = InstanceUnder(pc, object());
    if (!pc) pc = object()->GetComponent<RQ_ParamCar>();
    if (!pc) pc = object()->AddComponent<RQ_ParamCar>();
    paramCar = pc;

    RQ_CarEngine* en = engine.get();
    if (!en && RQ_CarData::me) en = RQ_CarData::me->DefEngine.get();
    if (en && !en->object()->activeInHierarchy()) en = InstanceUnder(en, object());
    engine = en;
    if (!en) {
        // Neither an engine of its own nor a default one: the car stays inert.
        eng::Log::Error("RQ_CarPh: car \"" + object()->name + "\" has no engine and no default engine; it stays inert");
        bound_ = false;
        return;
    }
    en->Init(this);

    pc->ph_car = this;

    int leading = 0;
    for (RQ_CarPhWheel* w : setWheels)
        if (w && w->is_leading) ++leading;
    // Only driven wheels read it, so a car without one simply has no drive.
    leadingWheelsMul = leading > 0 ? 1.0f / float(leading) : 0.0f;
    bound_ = body != nullptr;
    if (!body) eng::Log::Error("RQ_CarPh: car \"" + object()->name + "\" has no rigid body; it stays inert");
}

void RQ_CarPh::SetMoveToPoint(bool setNeedUse, Vec3 point, float angeDeadZone) {
    to_point.is_use = setNeedUse;
    to_point.point = point;
    to_point.ange_dead_zone = angeDeadZone;
}

void RQ_CarPh::WasMovedResetForces() {
    for (auto& w : wheels)
        if (RQ_CarPhWheel* p = w.get()) p->WasMovedResetForces();
}

void RQ_CarPh::OnDisable() { user_input.PlayerExit(); }

void RQ_CarPh::UpdateRotToPoint() {
    eng::Body* b = body.get();
    if (!b) return;
    auto flat = [](Vec3 v) {
        eng::Vec2 p{v.x, v.z};
        float m = p.Magnitude();
        return m < 0.00001f ? eng::Vec2{0, 0} : p / m;
    };
    const eng::Vec2 f = flat(b->rotation() * Vec3::Forward());
    const eng::Vec2 d = flat(to_point.point - b->position());
    float a = std::acos(eng::Vec2::Dot(f, d));
    if (std::isnan(a)) a = 0;
    if (a < 0.02f) a = 0.02f;
    if (a > 1) a = 1;
    if (a < to_point.ange_dead_zone) a = 0;
    const float c = f.x * d.y - f.y * d.x;
    user_input.v_left = c > 0 ? a : -a;
}

void RQ_CarPh::UpdateSteering() {
    // The limit reaches 0 at 90 m/s; beyond it stays 0 (no steering) instead of turning negative.
    ang_max = std::fmax(45.0f - 0.5f * std::fabs(speed), 0.0f);
    const float t = 40.0f * user_input.v_left;
    const float s = 0.85f * std::fmax(1.2f - std::fabs(0.025f * speed), 0.4f);
    if (t > 0) {
        if (ang < 0) ang *= 0.85f;
        if (ang < t) ang += s;
        if (ang > t) ang = t;
    } else if (t < 0) {
        if (ang > 0) ang *= 0.85f;
        if (ang > t) ang -= s;
        if (ang < t) ang = t;
    } else {
        ang *= 0.75f;
    }
    ang = eng::Clamp(ang, -ang_max, ang_max);
    if (std::fabs(ang) < 0.01f) ang = 0;
}

void RQ_CarPh::ManualFixedUpdate() {
    if (!bound_) return;
    eng::Body* b = body.get();
    RQ_CarEngine* en = engine.get();
    if (!b || !en) return;

    CacheStepPose();

    // 1-2. steering
    if (to_point.is_use && std::fabs(user_input.v_left) < 0.001f) UpdateRotToPoint();
    UpdateSteering();
    val_ang = ang;

    // 3-5. the three wheel passes
    CastWheelRays();
    for (auto& w : wheels)
        if (RQ_CarPhWheel* p = w.get()) p->UpdateTireFriction();
    left_col = 0;
    right_col = 0;
    num_wheel_contacts = 0;
    is_fly = true;
    for (auto& w : wheels) {
        RQ_CarPhWheel* p = w.get();
        if (!p) continue;
        p->ApplyImpulses();
        if (p->IsInContact()) {
            is_fly = false;
            ++num_wheel_contacts;
            if (p->IsLeft) ++left_col;
            else ++right_col;
        }
    }

    // 6. driving aids
    if (RQ_ParamCar* pc = paramCar.get()) pc->UpdateCarPh();

    // 7. engine
    en->ManualFixedUpdate();

    // 8-9. speed, catch-up speed
    Vec3 lv = b->LocalVelocity();
    speed = lv.z;
    if (user_input.v_add_fake_speed_z > 0) {
        lv.z += user_input.v_add_fake_speed_z;
        b->SetLocalVelocity(lv);
    }
}

void RQ_CarPh::CastWheelRays() {
    // One wheel's ray does not depend on another's hit, nor does anything a wheel does with its
    // hit change the world the rays search: aiming all of them, casting them together and then
    // taking the hits in the wheels' order finds what casting them one by one does.
    for (auto& w : wheels)
        if (RQ_CarPhWheel* p = w.get(); p && p->car_ph.get() != this) {
            // A wheel of another car (not built by Init) keeps to its own car's rules.
            for (auto& v : wheels)
                if (RQ_CarPhWheel* q = v.get()) q->RayCast();
            return;
        }
    wheel_rays_.resize(wheels.size());
    wheel_ray_of_.resize(wheels.size());
    size_t n = 0;
    for (size_t i = 0; i < wheels.size(); ++i) {
        RQ_CarPhWheel* p = wheels[i].get();
        wheel_ray_of_[i] = p && p->AimRay(wheel_rays_[n]) ? int(n++) : -1;
    }
    RQ_CarPhWheel::RaycastWheels({wheel_rays_.data(), n}, body.get());
    for (size_t i = 0; i < wheels.size(); ++i)
        if (RQ_CarPhWheel* p = wheels[i].get())
            p->TakeRayHit(wheel_ray_of_[i] >= 0 ? &wheel_rays_[size_t(wheel_ray_of_[i])] : nullptr);
}

void RQ_CarPh::CacheStepPose() {
    if (eng::Body* b = body.get()) {
        step_pos_ = b->position();
        step_rot_ = b->rotation();
    }
}

eng::Quat RQ_CarPh::SteerYaw() const {
    const float a = -(val_ang + val_ang_vsc);
    // The same angle gives the same rotation: reuse the last one (bitwise equal; NaN never matches).
    if (!(a == steer_yaw_angle_) || std::signbit(a) != std::signbit(steer_yaw_angle_)) {
        steer_yaw_ = eng::Quat::AngleAxis(a, Vec3::Up());
        steer_yaw_angle_ = a;
    }
    return steer_yaw_;
}

void RQ_CarPh::DrawDebug() {
    for (auto& w : wheels)
        if (RQ_CarPhWheel* p = w.get()) p->DrawDebug2();
}
