// The physics wheel: spring limits and hard landing, friction limit, brake, anti-lock,
// handbrake and drive budgets, and the tyre anchor.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "frame/RQ_Game_Physics.h"
#include "tests/vehicles/CarTestSupport.h"

using namespace eng;
using namespace eng::test;

namespace {

// Feeds one friction pass a chosen anchor displacement (wheel space = world space here: the car
// stands unrotated and the wheel is not steered) on a wheel without contact.
struct FrictionBench {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});

    // Runs the pass for wheel i with the rolling displacement dz (contact point minus anchor).
    RQ_CarPhWheel* Run(int i, float dz, float force = 0.1f) {
        RQ_CarPhWheel* w = car.wheels[size_t(i)];
        w->contactInfo.Reset();
        w->word_rotation = Quat::Identity();
        w->m_SuspensionForce = force;
        w->mContactPointWs = {0, 0, dz};
        w->mContactPointWs_last = {0, 0, 0};
        w->wasMovedNeedResetForces = false;  // keep the chosen anchor
        w->last_offset = Vec3::Zero();
        w->UpdateTireFriction();
        return w;
    }
};

constexpr float kGrip = 0.8f * 0.1f * 1.8f * 0.5f;  // limit with no surface data at F = 0.1

}  // namespace

TEST(CarWheelFriction, NoSurfaceDataUsesGripPointEight) {
    FrictionBench fb;
    RQ_CarPhWheel* w = fb.car.wheels[0];
    w->contactInfo.Reset();
    w->m_SuspensionForce = 0.1f;
    Vec3 f = w->CalculateFriction({1, 5, 0});
    EXPECT_NEAR(f.x, kGrip, 1e-6f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_NEAR(w->m_frictionSlip, 1 - kGrip, 1e-6f);
    EXPECT_FLOAT_EQ(w->velocity_squared, 1.0f);
    f = w->CalculateFriction({0.03f, 0, -0.04f});  // inside the circle: unchanged, no slip
    EXPECT_FLOAT_EQ(f.x, 0.03f);
    EXPECT_FLOAT_EQ(f.z, -0.04f);
    EXPECT_EQ(w->m_frictionSlip, 0.0f);
}

TEST(CarWheelBrake, HandbrakeOnRearWheelLocksWithoutAntiLock) {
    FrictionBench fb;
    fb.car.ph->user_input.v_hadbreak = 1;
    RQ_CarPhWheel* w = fb.Run(2, 0.05f);  // rear left; no drive demand
    // b = 0.101 > |q| = 0.05: the whole rolling displacement is held, the wheel does not turn.
    EXPECT_NEAR(w->last_offset.z, -0.05f, 1e-6f);
    EXPECT_EQ(w->rot_speed, 0.0f);
}

TEST(CarWheelBrake, AntiLockCutsTheBudgetToAFifthOfTheGrip) {
    struct Case {
        bool abs;
        float hand;
        float expectedZ;   // held part of the 0.05 rolling displacement
        bool turns;
    };
    const Case cases[] = {
        {true, 0, -0.05f * 0.2f, true},  // b becomes 0.2 x |q|: the wheel keeps turning
        {false, 0, -0.05f, false},       // locked
        {true, 0.5f, -0.05f, false},     // handbrake pulled: no anti-lock
    };
    for (const Case& c : cases) {
        FrictionBench fb;
        fb.car.ph->use_break_abs = c.abs;
        fb.car.ph->user_input.v_hadbreak = c.hand;
        fb.car.ph->val_break = 1;
        RQ_CarPhWheel* w = fb.Run(0, 0.05f);  // front left
        EXPECT_NEAR(w->last_offset.z, c.expectedZ, 1e-6f) << c.abs << " " << c.hand;
        if (c.turns) EXPECT_NEAR(w->rot_speed, 0.05f / (2 * kPi * 0.32f), 1e-5f);
        else EXPECT_EQ(w->rot_speed, 0.0f);
    }
}

TEST(CarWheelDrive, SplitAndBudgetLeftAfterBraking) {
    FrictionBench fb;
    RQ_CarPh* ph = fb.car.ph;
    ph->val_up = 1;
    // Two driven wheels: 0.5 x 1 x 0.14 each, with the idle brake budget 0.001 taken off.
    RQ_CarPhWheel* w = fb.Run(3, 0);
    EXPECT_NEAR(w->last_offset.z, 0.07f * (1 - 0.001f / 0.07f), 1e-6f);
    EXPECT_NEAR(w->rot_speed, w->last_offset.z / (2 * kPi * 0.32f), 1e-6f);
    // A front wheel is not driven.
    EXPECT_EQ(fb.Run(1, 0)->last_offset.z, 0.0f);
    // Handbrake: the rear wheel drives with e - 0.101.
    ph->user_input.v_hadbreak = 1;
    ph->leadingWheelsMul = 1;
    w = fb.Run(3, 0);
    EXPECT_NEAR(w->last_offset.z, 0.14f - 0.101f, 1e-6f);
    // A budget above the drive share eats it whole.
    ph->leadingWheelsMul = 0.5f;
    ph->val_break = 0.2f;
    EXPECT_EQ(fb.Run(3, 0)->last_offset.z, 0.0f);
}

TEST(CarWheelDrive, InnerWheelLosesDriveInTurnsWithoutYawShow) {
    FrictionBench fb;
    RQ_CarPh* ph = fb.car.ph;
    ph->val_up = 1;
    ph->user_input.v_left = 0.5f;  // turning left: the left wheel is the inner one
    for (RQ_CarPhWheel* w : fb.car.wheels) w->is_yaw_show = false;
    const float full = 0.07f - 0.001f;
    EXPECT_NEAR(fb.Run(3, 0)->last_offset.z, full, 1e-6f);  // rear right, outer
    EXPECT_NEAR(fb.Run(2, 0)->last_offset.z, 0.035f - 0.001f, 1e-6f);
    ph->user_input.v_left = -0.5f;
    EXPECT_NEAR(fb.Run(2, 0)->last_offset.z, full, 1e-6f);
    EXPECT_NEAR(fb.Run(3, 0)->last_offset.z, 0.035f - 0.001f, 1e-6f);
}

TEST(CarWheelSuspension, SpringDamperIsLimitedButHardLandingIsNot) {
    GroundCar g(120);
    TestCar& car = g.car;
    RQ_CarPhWheel* w = car.wheels[0];
    ASSERT_TRUE(w->IsInContact());
    // A fast compression below 3 m/s closing speed: the damper term is cut at 0.35.
    w->m_suspensionLengthLast = 0.14f;
    car.body->SetVelocity({0, -2, 0});
    car.ph->ManualFixedUpdate();
    EXPECT_FLOAT_EQ(w->m_SuspensionForce, 0.35f);
    // Above 3 m/s the force follows the closing speed, without a limit.
    car.body->SetVelocity({0, -6, 0});
    car.ph->ManualFixedUpdate();
    const float v = 6;
    EXPECT_NEAR(w->m_SuspensionForce, v * (0.005f * v + 0.1f), 1e-3f);
    EXPECT_GT(w->m_SuspensionForce, 0.35f);
}

TEST(CarWheelSuspension, LandingDampsAgainstTheLastExtensionWithContact) {
    GroundCar g(120);
    PhysicsWorld& pw = g.pw;
    TestCar& car = g.car;
    RQ_CarPhWheel* w = car.wheels[0];
    const float rest = w->m_suspensionLengthLast;
    const Vec3 settledPos = car.root->transform()->position();
    const Quat settledRot = car.root->transform()->rotation();
    car.root->transform()->SetPosition({0, 3, 0});
    car.body->SetVelocity({0, 0, 0});
    Physics::SyncTransforms();
    pw.Step(3);
    EXPECT_FALSE(w->IsInContact());
    EXPECT_EQ(w->m_suspensionLengthLast, rest);  // kept while in the air
    EXPECT_FLOAT_EQ(w->m_suspensionLength, 0.14f);

    // The landing step: back 5 mm below the settled pose, sinking slower than a hard landing.
    car.root->transform()->SetPositionAndRotation(settledPos + Vec3(0, -0.005f, 0), settledRot);
    car.body->SetVelocity({0, -0.5f, 0});
    car.body->SetAngularVelocity(Vec3::Zero());
    Physics::SyncTransforms();
    car.ph->ManualFixedUpdate();
    ASSERT_TRUE(w->IsInContact());
    const float len = w->m_suspensionLength;
    EXPECT_EQ(w->m_suspensionLengthLast, len);
    const float c = 1 - len / 0.14f;
    const float k = 0.13f * (0.5f * c + 1);
    auto spring = [&](float L0) { return std::clamp(0.115f * c - 30 * k * (len - L0), 0.0f, 0.35f); };
    EXPECT_NEAR(w->m_SuspensionForce, spring(rest), 1e-5f);
    // Damping against the extension in the air (the full travel) would give a clearly other force.
    EXPECT_GT(std::fabs(spring(0.14f) - spring(rest)), 0.05f);
}

// Whatever travel the wheels are given (none, less than none, not a number, next to none), the
// step stays defined: no NaN reaches the body.
TEST(CarWheelSuspension, AnyTravelKeepsTheCarDefined) {
    for (float susp_cm : {0.0f, -3.0f, std::nanf(""), 1e-40f}) {
        SCOPED_TRACE(std::to_string(susp_cm) + " cm");
        PhysicsWorld pw;
        pw.Ground();
        TestCar car = MakeCar(pw, {0, 0.4f, 0});
        car.root->GetComponent<RQ_ParamWheel>()->susp_cm = susp_cm;
        bool finite = true;
        for (int i = 0; i < 120 && finite; ++i) {
            pw.Step();
            const Vec3 p = car.body->position(), v = car.body->velocity();
            for (float x : {p.x, p.y, p.z, v.x, v.y, v.z}) finite = finite && std::isfinite(x);
            for (RQ_CarPhWheel* w : car.wheels) finite = finite && std::isfinite(w->m_SuspensionForce);
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(car.body->position().y, -1.0f) << "fell through the ground";
    }
}

TEST(CarWheelSuspension, SteepNormalTakesTheFallbackPoint) {
    PhysicsWorld pw;
    // A 75 degree plate under the front-left wheel only.
    SceneObject* slope = pw.Box("Slope", {-0.8f, -0.5f, 1.3f}, {3, 0.1f, 3}, 0);
    slope->transform()->SetRotation(Quat::Euler(0, 0, 75));
    TestCar car = MakeCar(pw, {0, 0.4f, 0}, CarOptions{.step = false});
    Physics::SyncTransforms();
    RQ_CarPhWheel* w = car.wheels[0];
    car.ph->CacheStepPose();
    w->RayCast();
    RaycastHit hit;
    ASSERT_TRUE(RQ_Game_Physics::RaycastWheel({w->mPosWithOffsetWs + w->m_RayCastXOffsetWS, Vec3::Down()}, hit,
                                              2 * (0.32f + 0.14f), car.body));
    EXPECT_LE(Vec3::Dot(w->m_DirY, w->mContactNormalWs), 0.3f);
    const Vec3 expected = hit.point + w->m_RayCastXOffsetWS;
    EXPECT_NEAR((w->mContactPointWs - expected).Magnitude(), 0, 1e-4f);
    // On the flat ground the plane intersection below the inner projection origin is used.
    PhysicsWorld flat;
    flat.Ground();
    TestCar car2 = MakeCar(flat, {0, 0.4f, 0}, CarOptions{.step = false});
    Physics::SyncTransforms();
    RQ_CarPhWheel* w2 = car2.wheels[0];
    car2.ph->CacheStepPose();
    w2->RayCast();
    EXPECT_NEAR(w2->mContactPointWs.x, w2->mPosWithOffsetWs.x, 1e-4f);
    EXPECT_NEAR(w2->mContactPointWs.y, 0, 1e-4f);
}

TEST(CarWheelAnchor, CreepHoldsTheAnchorBehindTheContactPoint) {
    GroundCar g(120);
    TestCar& car = g.car;
    RQ_CarPhWheel* w = car.wheels[0];
    ASSERT_TRUE(w->IsInContact());
    for (RQ_CarPhWheel* x : car.wheels) {
        Vec3 gap = Quat::Inverse(x->word_rotation) * (x->mContactPointWs - x->mContactPointWs_last);
        EXPECT_LE(std::fabs(gap.x), 0.023f + 1e-4f);
        EXPECT_LE(std::fabs(gap.z), 0.023f + 1e-4f);
    }
    // Pull the anchor 10 cm back: one pass brings it to at most (cx, cz) behind the contact.
    w->mContactPointWs_last = w->mContactPointWs - w->word_rotation * Vec3{0.1f, 0, 0.1f};
    w->UpdateTireFriction();
    const float B = 2.3f * 0.01f * (1 - w->m_frictionSlip);
    Vec3 gap = Quat::Inverse(w->word_rotation) * (w->mContactPointWs - w->mContactPointWs_last);
    EXPECT_LE(std::fabs(gap.x), B + 1e-5f);
    EXPECT_LE(std::fabs(gap.z), B + 1e-5f);
    EXPECT_NEAR(std::fabs(gap.x) + std::fabs(gap.z), B, 1e-4f);  // cx + cz = B
    // Snap after a placement by hand.
    car.ph->WasMovedResetForces();
    w->mContactPointWs_last = w->mContactPointWs + Vec3{1, 0, 1};
    w->UpdateTireFriction();
    EXPECT_EQ(w->mContactPointWs_last, w->mContactPointWs);
    EXPECT_FALSE(w->wasMovedNeedResetForces);
    // Creep switched off: the anchor sits on the contact point.
    car.ph->paramCar->antySlide.is_enabled = false;
    w->mContactPointWs_last = w->mContactPointWs + Vec3{0.3f, 0, 0};
    w->UpdateTireFriction();
    EXPECT_EQ(w->mContactPointWs_last, w->mContactPointWs);
}

// A car whose wheels touch the ground on its very first step, far from the world's origin, stays
// where it was put: the tyres hold the ground there, not at the origin.
TEST(CarWheelAnchor, WheelsTouchingOnTheFirstStepHoldTheGroundWhereTheyAre) {
    for (const Vec3 at : {Vec3{0, 0.4f, 0}, Vec3{150, 0.4f, -180}, Vec3{-60, 0.4f, 200}}) {
        PhysicsWorld pw;
        pw.Ground(600);
        TestCar car = MakeCar(pw, at);
        pw.Step(1);
        for (RQ_CarPhWheel* w : car.wheels) ASSERT_TRUE(w->IsInContact()) << at.x << " " << at.z;
        pw.Step(90);
        const Vec3 p = car.body->position();
        EXPECT_LT(Vec2(p.x - at.x, p.z - at.z).Magnitude(), 0.01f) << at.x << " " << at.z;
        const Vec3 f = car.root->transform()->forward();
        EXPECT_LT(Vec3::Angle(Vec3(f.x, 0, f.z), Vec3::Forward()), 0.05f) << at.x << " " << at.z;
    }
}

TEST(CarWheelView, SpinIsLimitedPerStepAndResets) {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
    RQ_CarPhWheel* w = car.wheels[0];
    w->rot_speed = 0.5f;
    w->ApplyImpulses();
    EXPECT_FLOAT_EQ(w->rotate, 0.113f);
    w->rotate = 999.95f;
    w->ApplyImpulses();
    EXPECT_EQ(w->rotate, 0.0f);
    w->rotate = 3;
    car.ph->in_menu = true;
    w->ApplyImpulses();
    EXPECT_EQ(w->rotate, 0.0f);
}

// The shown wheel hangs at its spring's end under its mount, turns with the body, the front
// ones with the steering (less the stability aid's counter-steer) about the car's up, and spins
// about its axle.
TEST(CarWheelView, TheShownWheelHangsOnItsSpringAndTurnsWithTheSteering) {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {3, 5, -2}, CarOptions{.step = false});
    car.root->transform()->SetRotation(Quat::Euler(5, 40, -3));
    pw.Step(1);
    car.ph->val_ang = 25;
    car.ph->val_ang_vsc = -5;
    const Vec3 at = car.body->position();
    const Quat turned = car.body->rotation();
    for (int i = 0; i < 4; ++i) {
        RQ_CarPhWheel* w = car.wheels[size_t(i)];
        w->m_suspensionLength = 0.1f + 0.02f * float(i);
        w->rotate = 0.1f * float(i + 1);
        Vec3 pos;
        Quat rot;
        w->GetFinalPoseForView(pos, rot);
        const Vec3 want = at + turned * (w->create_pos - Vec3{0, w->m_suspensionLength, 0});
        EXPECT_NEAR(Vec3::Distance(pos, want), 0, 1e-5f) << i;
        const float steer = i < 2 ? -20.0f : 0.0f;
        const Quat frame = turned * w->create_rot * Quat::AngleAxis(steer, Vec3::Up());
        EXPECT_NEAR(Vec3::Distance(rot * Vec3::Right(), frame * Vec3::Right()), 0, 1e-5f) << i;
        const Vec3 spunUp = frame * (Quat::AngleAxis(w->rotate * 360.0f, Vec3::Right()) * Vec3::Up());
        EXPECT_NEAR(Vec3::Distance(rot * Vec3::Up(), spunUp), 0, 1e-5f) << i;
    }
}

TEST(CarWheelRay, SameHitAsTheBufferedWheelRay) {
    PhysicsWorld pw;
    pw.Ground();
    TestCar car = MakeCar(pw, {0, 0.4f, 0}, CarOptions{.step = false});
    // Things the wheel ray must pass through or stand on, stacked under the front-left wheel.
    SceneObject* trig = pw.Box("Trigger", {-0.7f, 0.15f, 1.3f}, {1, 0.1f, 1}, 0);
    trig->GetComponent<BoxCollider>()->SetTrigger(true);
    pw.Box("Ignore", {-0.7f, 0.12f, 1.3f}, {1, 0.02f, 1}, 0, "Wheels_Ignore");
    pw.Box("RayCastLayer", {-0.7f, 0.1f, 1.3f}, {1, 0.02f, 1}, 0, "RayCast");
    pw.Box("Ghost", {-0.7f, 0.08f, 1.3f}, {1, 0.02f, 1}, 5, "CarRespaum")->GetComponent<Body>()->SetUseGravity(false);
    pw.Box("OtherCar", {0.7f, 0.05f, -1.3f}, {1, 0.02f, 1}, 5, "Car")->GetComponent<Body>()->SetUseGravity(false);
    pw.Box("Step", {0.7f, 0.05f, 1.3f}, {1, 0.1f, 1}, 0);
    Physics::SyncTransforms();
    int hits = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) car.root->SetLayer(Layers::NameToLayer("CarRespaum"));  // a ghost drives through cars
        for (float x = -1.2f; x <= 1.2f; x += 0.1f)
            for (float z = -1.8f; z <= 1.8f; z += 0.3f) {
                Ray ray{{x, 0.8f, z}, Vec3::Down()};
                RaycastHit a, b;
                const bool ha = RQ_Game_Physics::RaycastWheel(ray, a, 0.92f, car.body);
                const bool hb = RQ_CarPhWheel::RaycastWheel(ray, b, 0.92f, car.body);
                ASSERT_EQ(ha, hb) << x << " " << z << " pass " << pass;
                if (!ha) continue;
                ++hits;
                EXPECT_EQ(a.collider, b.collider) << x << " " << z << " pass " << pass;
                EXPECT_FLOAT_EQ(a.distance, b.distance);
                EXPECT_EQ(a.point, b.point);
                EXPECT_EQ(a.normal, b.normal);
                EXPECT_EQ(a.material, b.material);
                EXPECT_EQ(a.body, b.body);
            }
    }
    EXPECT_GT(hits, 100);
}

// The car casts its wheels' rays together: every wheel ends each pass as if it had cast its own
// ray alone, over ground that sends each wheel down another branch (a plate too steep to stand
// on, a step, no ground at all, a wheel that casts nothing), with the car moved between passes.
TEST(CarWheelRay, CastTogetherEachWheelEndsAsIfItCastAlone) {
    struct WheelState {
        Vec3 contact, normal, pos, rim;
        float length = 0, force = 0;
        bool inContact = false;
    };
    auto run = [](bool together) {
        PhysicsWorld pw;
        pw.Box("Road", {0, -0.5f, -3}, {6, 1, 4}, 0);  // under the rear wheels only, to z = -1
        SceneObject* slope = pw.Box("Slope", {-0.8f, -0.5f, 1.3f}, {3, 0.1f, 3}, 0);
        slope->transform()->SetRotation(Quat::Euler(0, 0, 75));
        pw.Box("Step", {0.8f, 0.02f, 1.3f}, {0.6f, 0.1f, 0.6f}, 0);
        TestCar car = MakeCar(pw, {0, 0.4f, 0}, CarOptions{.step = false});
        car.wheels[3]->is_enable = false;
        std::vector<WheelState> states;
        for (int pass = 0; pass < 4; ++pass) {
            car.root->transform()->SetPosition({0.02f * float(pass), 0.4f - 0.03f * float(pass), -0.4f * float(pass)});
            Physics::SyncTransforms();
            car.ph->CacheStepPose();
            if (together) {
                car.ph->CastWheelRays();
            } else {
                for (RQ_CarPhWheel* w : car.wheels) w->RayCast();
            }
            for (RQ_CarPhWheel* w : car.wheels)
                states.push_back({w->mContactPointWs, w->mContactNormalWs, w->pos_WS, w->pos_WithRadiusWS,
                                  w->m_suspensionLength, w->m_SuspensionForce, w->IsInContact()});
        }
        return states;
    };
    const std::vector<WheelState> alone = run(false), together = run(true);
    ASSERT_EQ(alone.size(), together.size());
    int inContact = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        const WheelState &a = alone[i], &b = together[i];
        const std::string where = "pass " + std::to_string(i / 4) + " wheel " + std::to_string(i % 4);
        EXPECT_EQ(a.inContact, b.inContact) << where;
        EXPECT_EQ(a.contact, b.contact) << where;
        EXPECT_EQ(a.normal, b.normal) << where;
        EXPECT_EQ(a.pos, b.pos) << where;
        EXPECT_EQ(a.rim, b.rim) << where;
        EXPECT_EQ(a.length, b.length) << where;
        EXPECT_EQ(a.force, b.force) << where;
        inContact += a.inContact;
    }
    // The ground made a difference: some wheels touched, some did not.
    EXPECT_GT(inContact, 0);
    EXPECT_LT(inContact, int(alone.size()) - 4);
}
