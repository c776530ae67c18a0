// Driving aids: counter-steer, yaw-rate limiter, left-right blocker and roll aid.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/vehicles/CarTestSupport.h"

using namespace eng;
using namespace eng::test;

namespace {

// An unrotated car in the air (body axes = world axes), aids called by hand.
struct AidCar {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
    RQ_ParamCar* pc = car.ph->paramCar.get();
    void SetMotion(Vec3 v, Vec3 w) {
        car.body->SetVelocity(v);
        car.body->SetAngularVelocity(w);
    }
};

}  // namespace

TEST(CarAidsVsc, TargetTwentySevenPointEightApproachedAndLimited) {
    AidCar a;
    a.SetMotion({-1, 0, 10}, {0, 1, 0});  // yaw 1 rad/s with the matching slide
    a.pc->vsc.Update(a.car.ph);
    EXPECT_NEAR(a.car.ph->val_ang_vsc, 0.7f + 0.007f * 27.8f, 1e-4f);
    float prev = a.car.ph->val_ang_vsc;
    for (int i = 0; i < 400; ++i) {
        a.pc->vsc.Update(a.car.ph);
        const float gap = 27.8f - prev;
        EXPECT_NEAR(a.car.ph->val_ang_vsc, std::fmin(prev + 0.7f + 0.007f * gap, 27.8f), 1e-3f);
        prev = a.car.ph->val_ang_vsc;
    }
    EXPECT_NEAR(a.car.ph->val_ang_vsc, 27.8f, 1e-4f);
    EXPECT_FLOAT_EQ(a.pc->vsc.result_vcs, a.car.ph->val_ang_vsc);
    // 3 rad/s would ask for 87.8: limited to 45.
    a.SetMotion({-1, 0, 10}, {0, 3, 0});
    for (int i = 0; i < 400; ++i) a.pc->vsc.Update(a.car.ph);
    EXPECT_FLOAT_EQ(a.car.ph->val_ang_vsc, 45.0f);
}

TEST(CarAidsVsc, OppositeSteeringMismatchedSlideAndDisabled) {
    struct Case {
        Vec3 v, w;
        float steer;
        bool enabled;
        float expectedSign;  // of the first step's output
    };
    const Case cases[] = {
        {{-1, 0, 10}, {0, 1, 0}, -0.5f, true, 0},     // driver steers 0.5 deg the other way
        {{-1, 0, 10}, {0, 1, 0}, -0.4f, true, 1},     // just inside: demand stays
        {{1, 0, 10}, {0, 1, 0}, 0, true, 0},          // slide does not match the yaw
        {{1, 0, 10}, {0, -1, 0}, 0, true, -1},        // mirrored skid
        {{1, 0, 10}, {0, -1, 0}, 0.5f, true, 0},
        {{-1, 0, 10}, {0, 1, 0}, 0, false, 0},
        {{-1, 0, 10}, {0, 0.07f, 0}, 0, true, 0},     // 2.1 deg: inside the dead zone
    };
    for (const Case& c : cases) {
        AidCar a;
        a.SetMotion(c.v, c.w);
        a.car.ph->val_ang = c.steer;
        a.pc->vsc.enabled = c.enabled;
        a.car.ph->val_ang_vsc = 0;
        a.pc->vsc.Update(a.car.ph);
        const float out = a.car.ph->val_ang_vsc;
        if (c.expectedSign == 0) EXPECT_EQ(out, 0.0f) << c.steer;
        else EXPECT_GT(out * c.expectedSign, 0.0f) << c.steer;
    }
}

TEST(CarAidsYaw, RiseLimitedByCurveAndFallDamped) {
    AidCar a;
    auto& yc = a.pc->yaw_control;
    yc.damping_by_diff = AnimationCurve::Constant(0, 10, 0.03f);
    a.SetMotion({}, {0, 0.5f, 0});
    yc.Update(a.car.ph);
    EXPECT_NEAR(a.car.body->angularVelocity().y, 0.03f, 1e-5f);
    EXPECT_NEAR(yc.last_angular_yaw, 0.03f, 1e-5f);
    EXPECT_FLOAT_EQ(yc.diff_speeds, 0.5f);
    a.SetMotion({}, {0.2f, 0.5f, 0.1f});
    yc.Update(a.car.ph);
    EXPECT_NEAR(a.car.body->angularVelocity().y, 0.06f, 1e-5f);
    EXPECT_NEAR(a.car.body->angularVelocity().x, 0.2f, 1e-5f);  // other axes untouched
    // Slowing down without steering: 2 % per step; with steering: left alone.
    yc.last_angular_yaw = 1;
    a.SetMotion({}, {0, 0.5f, 0});
    yc.Update(a.car.ph);
    EXPECT_NEAR(a.car.body->angularVelocity().y, 0.49f, 1e-5f);
    yc.last_angular_yaw = 1;
    a.car.ph->user_input.v_left = 0.5f;
    a.SetMotion({}, {0, 0.5f, 0});
    yc.Update(a.car.ph);
    EXPECT_NEAR(a.car.body->angularVelocity().y, 0.5f, 1e-5f);
}

TEST(CarAidsYaw, DefaultCurveValues) {
    const AnimationCurve c = RQ_ParamCar::YawControl::DefaultDampingByDiff();
    EXPECT_NEAR(c.Evaluate(0.1939121f), 0.432912f, 1e-4f);
    EXPECT_NEAR(c.Evaluate(2), 0.03269015f, 1e-5f);
}

TEST(CarAidsYaw, BlockerDampsQuickAlternatingSteering) {
    AidCar a;
    auto& yc = a.pc->yaw_control;
    yc.after_up = true;
    yc.enabled = false;
    a.pw.Step(60);  // clock past the blocker window
    a.SetMotion({}, {0, 1, 0});
    a.car.ph->user_input.v_left = 1;
    yc.Update(a.car.ph);
    EXPECT_EQ(yc.block_yaw, 0.0f);  // no recent right steer
    a.pw.Step(6);
    a.SetMotion({}, {0, 1, 0});
    a.car.ph->user_input.v_left = -1;
    yc.Update(a.car.ph);
    EXPECT_NEAR(yc.block_yaw, 0.4f * 0.01f, 1e-5f);
    EXPECT_NEAR(a.car.body->angularVelocity().y, 1 - 0.004f, 1e-5f);
    // The handbrake or a bot's car contact switches it off.
    a.car.ph->user_input.v_hadbreak = 1;
    a.SetMotion({}, {0, 1, 0});
    yc.Update(a.car.ph);
    EXPECT_EQ(yc.block_yaw, 0.0f);
    EXPECT_FLOAT_EQ(a.car.body->angularVelocity().y, 1.0f);
}

TEST(CarAidsRoll, PushBySideCarryingTheCar) {
    struct Case {
        int left, right;
        float roll, sideways;
        float expectedAdd;
    };
    const Case cases[] = {
        {2, 0, 0.5f, 0, -1},                              // left wheels: fixed push
        {0, 2, 0.5f, 2, (0.05f + 0.05f) * (0.1f + 1)},    // right wheels
        {0, 2, 0, 0, 0.05f},
        {0, 2, 0.9f, 0, 0},                               // rolling over: stays out
        {2, 2, 0.5f, 0, 0},                               // all four down
        {1, 0, 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        AidCar a;
        a.car.ph->left_col = c.left;
        a.car.ph->right_col = c.right;
        a.SetMotion({c.sideways, 0, 0}, {0, 0, c.roll});
        a.pc->rolling.Update(a.car.ph);
        EXPECT_NEAR(a.car.body->angularVelocity().z, c.roll + c.expectedAdd, 1e-5f) << c.left << c.right << c.roll;
        EXPECT_NEAR(a.pc->rolling.result_val, c.expectedAdd, 1e-6f);
    }
}
