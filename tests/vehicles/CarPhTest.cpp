// The car body: steering, steer-to-point, binding failures and the three wheel passes on a real
// physics ground.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "tests/vehicles/CarTestSupport.h"
#include "vehicles/RQ_CarData.h"

using namespace eng;
using namespace eng::test;

namespace {

// A body with no physics step: only the steering state of the step is exercised.
struct SteeringCar {
    // Declaration order matters: the world must exist before the car is made in it, and ph is read
    // from the finished car.
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 0.36f, 0}, CarOptions{.step = false});
    RQ_CarPh* ph = car.ph;
};

}  // namespace

TEST(CarSteering, NeutralDecaysByAQuarterPerStepAndSnapsToZero) {
    SteeringCar s;
    s.ph->ang = 10;
    s.ph->UpdateSteering();
    EXPECT_FLOAT_EQ(s.ph->ang, 7.5f);
    int steps = 1;
    // The loop ends once the snap gives an exact zero; the limit of 100 keeps a missing snap from
    // hanging the test.
    while (s.ph->ang != 0 && steps < 100) {
        float before = s.ph->ang;
        s.ph->UpdateSteering();
        ++steps;
        if (s.ph->ang != 0) EXPECT_FLOAT_EQ(s.ph->ang, before * 0.75f);
        else EXPECT_LT(before * 0.75f, 0.01f);
    }
    EXPECT_EQ(s.ph->ang, 0.0f);
    EXPECT_EQ(steps, 25);  // 10 x 0.75^24 = 0.0100.., 0.75^25 below 0.01
}

TEST(CarSteering, StepSizeFollowsSpeed) {
    struct Case {
        float speed, step;
    };
    // The step fits 0.85 x (1.2 - 0.025 x |speed|), with the bracket floored at 0.4. At 10 m/s
    // that is 0.85 x 0.95, in either direction of travel; from 32 m/s on it stays at 0.85 x 0.4 =
    // 0.34. The angle starts at zero, so one update shows the bare step.
    for (Case c : {Case{0, 1.02f}, Case{10, 0.85f * 0.95f}, Case{-10, 0.85f * 0.95f}, Case{32, 0.34f},
                   Case{60, 0.34f}}) {
        SteeringCar s;
        s.ph->speed = c.speed;
        s.ph->user_input.v_left = 1;
        s.ph->UpdateSteering();
        EXPECT_NEAR(s.ph->ang, c.step, 1e-5f) << "speed " << c.speed;
        EXPECT_FLOAT_EQ(s.ph->ang_max, 45 - 0.5f * std::fabs(c.speed));
    }
}

TEST(CarSteering, ReversalScalesFirstAndNeverOvershoots) {
    SteeringCar s;
    s.ph->ang = 40;
    s.ph->user_input.v_left = -1;
    s.ph->UpdateSteering();
    // An angle on the wrong side is first cut to 85 %, then stepped: 40 x 0.85 = 34, less 1.02
    // gives 32.98.
    EXPECT_NEAR(s.ph->ang, 40 * 0.85f - 1.02f, 1e-4f);
    for (int i = 0; i < 200; ++i) {
        s.ph->UpdateSteering();
        EXPECT_GE(s.ph->ang, -40.0f);
    }
    // Full demand settles at 40 although ang_max is 45 at a standstill, so a second limit of 40
    // applies at low speed.
    EXPECT_FLOAT_EQ(s.ph->ang, -40.0f);
    // Half demand from full lock: the angle never ends beyond the new target.
    s.ph->user_input.v_left = -0.5f;
    s.ph->UpdateSteering();
    // The target is half of 40, and the angle jumps there from -40 in one update instead of coming
    // back by 1.02 a step.
    EXPECT_FLOAT_EQ(s.ph->ang, -20.0f);
    s.ph->user_input.v_left = 0.25f;
    s.ph->UpdateSteering();
    // The target is now on the other side, so the reversal rule applies again: -17 + 1.02 =
    // -15.98.
    EXPECT_NEAR(s.ph->ang, -20 * 0.85f + 1.02f, 1e-4f);
}

TEST(CarSteering, LimitIsFlooredAtZeroAboveNinetyMetresPerSecond) {
    SteeringCar s;
    s.ph->ang = 5;
    s.ph->speed = 100;
    s.ph->user_input.v_left = 1;
    s.ph->UpdateSteering();
    // 45 - 0.5 x 100 would be -5; a negative limit would turn the steering range inside out.
    EXPECT_EQ(s.ph->ang_max, 0.0f);
    EXPECT_EQ(s.ph->ang, 0.0f);
    // With a limit of zero the result must still be a plain 0. A NaN from dividing by the limit
    // would fail this comparison.
    EXPECT_EQ(s.ph->GetAngeAlpha(), 0.0f);
    s.ph->speed = 80;
    s.ph->UpdateSteering();
    // At 80 m/s 5 degrees of lock are left, and the angle grows from zero by the smallest step.
    EXPECT_FLOAT_EQ(s.ph->ang_max, 5.0f);
    EXPECT_NEAR(s.ph->ang, 0.34f, 1e-5f);
}

TEST(CarSteerToPoint, AngleFloorDeadZoneSidesAndStraightAbove) {
    struct Case {
        Vec3 target;
        float deadZone;
        float expected;
        const char* what;
    };
    const float off = 0.01f;  // radians to the left of the nose
    // The demand is the angle to the target in radians, positive to the left and cut off at 1, so
    // 90 degrees (1.57) gives 1. Smaller angles are raised to 0.02 first, and the dead zone is
    // compared afterwards: 0.03 swallows the raised 0.02. An angle of exactly zero counts as
    // right, hence -0.02 dead ahead.
    const Case cases[] = {
        {{-std::sin(off) * 10, 0, std::cos(off) * 10}, 0, 0.02f, "0.01 rad left floors to 0.02"},
        {{-std::sin(off) * 10, 0, std::cos(off) * 10}, 0.03f, 0, "dead zone above the floor"},
        {{0, 0, 10}, 0, -0.02f, "dead ahead steers 0.02 right"},
        {{-10, 0, 0}, 0, 1, "90 degrees left gives full left"},
        {{10, 0, 0.5f}, 0, -1, "far right gives full right"},
        {{std::sin(0.3f) * 10, 4, std::cos(0.3f) * 10}, 0, -0.3f, "height is ignored"},
        {{0, 25, 0}, 0, -1, "straight above: zero direction, full right"},
    };
    for (const Case& c : cases) {
        SteeringCar s;
        // The target is given relative to the body, so the rows hold wherever the car was placed.
        s.ph->SetMoveToPoint(true, s.car.body->position() + c.target, c.deadZone);
        s.ph->UpdateRotToPoint();
        EXPECT_NEAR(s.ph->user_input.v_left, c.expected, 1e-3f) << c.what;
    }
}

TEST(CarSteerToPoint, IgnoredWhileTheDriverSteers) {
    PhysicsWorld pw;
    pw.Ground();
    TestCar car = MakeCar(pw, {0, 0.36f, 0});
    car.ph->SetMoveToPoint(true, {-10, 0, 0}, 0);
    car.ph->user_input.v_left = -0.5f;
    pw.Step(1);
    EXPECT_FLOAT_EQ(car.ph->user_input.v_left, -0.5f);
    EXPECT_LT(car.ph->ang, 0.0f);
    // A demand this small counts as a released wheel. The target set above is still active, lies
    // 90 degrees to the left and so replaces it with full left.
    car.ph->user_input.v_left = 0.0005f;
    pw.Step(1);
    EXPECT_FLOAT_EQ(car.ph->user_input.v_left, 1.0f);
}

TEST(CarBinding, NoEngineLeavesTheCarInert) {
    PhysicsWorld pw;
    pw.Ground();
    // The capture must start before the car is made, because the error is logged while the car
    // binds.
    LogCapture log;
    TestCar car = MakeCar(pw, {0, 0.36f, 0}, CarOptions{.withEngine = false});
    EXPECT_FALSE(car.ph->IsBound());
    EXPECT_GE(log.Count(LogLevel::Error), 1);
    car.ph->user_input.v_up = 1;
    pw.Step(5);  // no null access; nothing is computed
    EXPECT_EQ(car.ph->num_wheel_contacts, 0);
    EXPECT_EQ(car.ph->val_up, 0.0f);
}

TEST(CarBinding, DefaultEngineTemplateIsClonedUnderTheCar) {
    PhysicsWorld pw;
    // The data object with its default engine has to be in the world before MakeCar, since the car
    // looks for an engine while it binds.
    SceneObject* dataObj = pw.world().CreateObject("CarData");
    auto* data = dataObj->AddComponent<RQ_CarData>();
    SceneObject* tmpl = pw.world().CreateTemplate("DefEngine");
    auto* def = tmpl->AddComponent<RQ_CarEngine>();
    // An unusual value that marks the copy: finding 2.5 on the car's engine proves that it came
    // from this template.
    def->top_gear = 2.5f;
    data->DefEngine = def;
    TestCar car = MakeCar(pw, {0, 0.36f, 0}, CarOptions{.withEngine = false});
    ASSERT_TRUE(car.ph->IsBound());
    RQ_CarEngine* e = car.ph->engine.get();
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e, def);
    EXPECT_EQ(e->object()->transform()->parent(), car.root->transform());
    EXPECT_FLOAT_EQ(e->top_gear, 2.5f);
    // Binding has to link both ways: the engine and the parameters each point back to the car
    // body.
    EXPECT_EQ(e->car.get(), car.ph);
    EXPECT_EQ(car.ph->paramCar->ph_car.get(), car.ph);
}

TEST(CarBinding, DriveSplitAndNoDrivenWheel) {
    PhysicsWorld pw;
    TestCar rear = MakeCar(pw, {0, 0.36f, 0});
    // Two driven wheels share the drive, 1 / 2 each. With none driven the share must be 0 and not
    // the infinity of 1 / 0.
    EXPECT_FLOAT_EQ(rear.ph->leadingWheelsMul, 0.5f);
    TestCar none = MakeCar(pw, {10, 0.36f, 0}, CarOptions{.rearDriven = false});
    EXPECT_EQ(none.ph->leadingWheelsMul, 0.0f);
    EXPECT_TRUE(std::isfinite(none.ph->leadingWheelsMul));
}

TEST(CarBody, RestsOnFourWheelsWithSpringForceBelowStiffness) {
    GroundCar g(180);
    TestCar& car = g.car;
    EXPECT_EQ(car.ph->num_wheel_contacts, 4);
    EXPECT_EQ(car.ph->left_col, 2);
    EXPECT_EQ(car.ph->right_col, 2);
    EXPECT_FALSE(car.ph->is_fly);
    // The mass cancels out: 30 x sum = 9.81 gives a sum near 0.327, or about 0.08 a wheel, which
    // leaves room below the 0.115 limit.
    float sum = 0;
    for (RQ_CarPhWheel* w : car.wheels) {
        EXPECT_GT(w->m_SuspensionForce, 0.0f);
        EXPECT_LE(w->m_SuspensionForce, 0.115f);
        sum += w->m_SuspensionForce;
    }
    // Four springs of 0.5 x m x 60 x F carry the weight.
    EXPECT_NEAR(sum * 0.5f * 60.0f, 9.81f, 0.5f);
    EXPECT_LT(car.body->velocity().Magnitude(), 0.05f);
    // Held in place: the tyre anchors keep the car from creeping.
    EXPECT_NEAR(car.root->transform()->position().x, 0, 0.02f);
    EXPECT_NEAR(car.root->transform()->position().z, 0, 0.02f);
}

TEST(CarBody, LastWheelLeavingTheGroundFliesTheSameStep) {
    GroundCar g(60);
    PhysicsWorld& pw = g.pw;
    TestCar& car = g.car;
    ASSERT_EQ(car.ph->num_wheel_contacts, 4);
    car.root->transform()->SetPosition({0, 5, 0});
    car.body->SetVelocity({0, 0, 0});
    // The car was moved through its transform, so the physics side must take over the new pose
    // before the step, or the wheels could still find the ground at the old place.
    Physics::SyncTransforms();
    pw.Step(1);
    EXPECT_TRUE(car.ph->is_fly);
    EXPECT_EQ(car.ph->num_wheel_contacts, 0);
    EXPECT_TRUE(car.engine->is_fly);  // the engine of the same step saw it
}

TEST(CarBody, FakeSpeedOnlyWhenPositive) {
    for (float add : {0.0f, -2.0f, 1.5f}) {
        PhysicsWorld pw;
        TestCar car = MakeCar(pw, {0, 20, 0});
        car.body->SetVelocity({0, 0, 3});
        car.ph->user_input.v_add_fake_speed_z = add;
        // The body step is called directly, without a world step, so gravity does not touch the
        // velocity. High above any ground, 3 + 1.5 = 4.5 is the one change expected.
        car.ph->ManualFixedUpdate();
        EXPECT_NEAR(car.body->LocalVelocity().z, add > 0 ? 3 + add : 3.0f, 1e-4f) << add;
    }
}

TEST(CarBody, DisablingResetsTheCommands) {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 0.4f, 0});
    // The values differ from those expected after the reset, so a command that is not reset shows
    // up.
    car.ph->user_input = {0.7f, 0.3f, 0.5f, 0, 2, 4, true};
    car.ph->SetEnabled(false);
    const auto& u = car.ph->user_input;
    EXPECT_EQ(u.v_up, 0.0f);
    EXPECT_EQ(u.v_break, 0.0f);
    // A car without its controller is left with the handbrake on, and the nitro multiplier goes to
    // 1, its neutral value, because it multiplies the drive.
    EXPECT_EQ(u.v_hadbreak, 1.0f);
    EXPECT_EQ(u.v_azot_mul, 1.0f);
    EXPECT_EQ(u.v_add_fake_speed_z, 0.0f);
    EXPECT_FALSE(u.is_bot_collision_with_some_car);
    // Steering is the exception: the wheels keep the demand they had.
    EXPECT_FLOAT_EQ(u.v_left, 0.3f);
}
