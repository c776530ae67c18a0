// Engine and gearbox: demands, coast braking, brake-to-reverse, limiter, gears and drive cut.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "tests/vehicles/CarTestSupport.h"

using namespace eng;
using namespace eng::test;

// The demands are worked out from speed and pedals in one direct UpdateCarBase call. At 15 km/h
// the brake turns into reverse drive: 0.6 - 0.5 x 0.15 = 0.525, expected as val_up -0.525 with no
// brake. At -50 km/h half a pedal gives 0.5 x (0.6 - 0.25) = 0.175 backwards. With both pedals at
// 50 km/h the drive is 1 - 0.2 = 0.8 and the 0.3 of brake passes through unchanged.
TEST(CarEngineDemands, CoastBrakingAndBrakeToReverse) {
    struct Case {
        float kmh, up, brake;
        float expectUp, expectBrake;
        const char* what;
    };
    // forward(x) = 1 - 0.4 x, back(x) = 0.6 - 0.5 x over |km/h| / 100.
    const Case cases[] = {
        {0, 0, 0, 0, 1, "standing, no input: full brake"},
        {10, 0, 0, 0, 0.01f, "coasting at 10 km/h"},
        {-10, 0, 0, 0, 1, "rolling back slowly: below 2 km/h counts"},
        {40, 0, 0, 0, 0, "coasting fast: no brake"},
        {30, 0, 1, 0, 1, "brake at 30 km/h brakes"},
        {15, 0, 1, -(0.6f - 0.5f * 0.15f), 0, "brake below 20 km/h reverses"},
        {-50, 0, 0.5f, -0.5f * (0.6f - 0.5f * 0.5f), 0, "brake while rolling back keeps reversing"},
        {50, 1, 0.3f, 1 - 0.4f * 0.5f, 0.3f, "throttle and brake together"},
    };
    for (const Case& c : cases) {
        // A fresh world and car per case, so no demand or speed carries over from the row before.
        PhysicsWorld pw;
        TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
        // ph->speed is in metres per second while the table is in km/h, hence the division by 3.6.
        car.ph->speed = c.kmh / 3.6f;
        car.ph->user_input.v_up = c.up;
        car.ph->user_input.v_break = c.brake;
        car.engine->UpdateCarBase();
        EXPECT_NEAR(car.ph->val_up, c.expectUp, 1e-5f) << c.what;
        EXPECT_NEAR(car.ph->val_break, c.expectBrake, 1e-6f) << c.what;
    }
}

// At a standstill the forward curve gives 1, so the multiplier 2 shows up unscaled as a drive of
// 2.
TEST(CarEngineDemands, NitroMultipliesTheDrive) {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
    car.ph->user_input.v_up = 1;
    car.ph->user_input.v_azot_mul = 2;
    car.engine->UpdateCarBase();
    EXPECT_FLOAT_EQ(car.ph->val_up, 2.0f);
}

TEST(CarEngineLimiter, ScalesVelocityAboveHundred) {
    struct Case {
        float kmh, factor;
    };
    // The rows fit a loss that grows from nothing at 100 km/h to 0.001 at 130 and stays there: 115
    // is halfway and loses 0.0005, while 200 loses no more than 130.
    for (Case c : {Case{90, 1}, Case{115, 0.9995f}, Case{130, 0.999f}, Case{200, 0.999f}}) {
        PhysicsWorld pw;
        TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
        // The downward part is there to show that the factor acts on the velocity vector and not
        // just on the forward speed.
        const Vec3 v{1, -2, c.kmh / 3.6f};
        car.body->SetVelocity(v);
        car.ph->speed = c.kmh / 3.6f;
        car.engine->UpdateCarBase();
        const Vec3 after = car.body->velocity();
        EXPECT_NEAR(after.z, v.z * c.factor, 1e-4f) << c.kmh;
        EXPECT_NEAR(after.y, v.y * c.factor, 1e-5f) << c.kmh;
    }
}

namespace {

// Runs the engine step alone each physics step on a car held at a forward speed, on the ground
// (is_fly false) or in the air, recording gear and drive.
struct GearRun {
    // The world is declared before the car because members are built in this order and MakeCar
    // needs the world.
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 50, 0}, CarOptions{.step = false});
    std::vector<int> gear;
    std::vector<float> drive;

    void Run(int steps, float forwardSpeed, bool fly) {
        car.body->SetUseGravity(false);
        car.ph->user_input.v_up = 1;
        for (int i = 0; i < steps; ++i) {
            // Speed is written again before each engine step, since the physics step at the end of
            // the loop may change the body's velocity. The body and ph->speed must agree.
            car.body->SetVelocity({0, 0, forwardSpeed});
            car.ph->speed = forwardSpeed;
            car.ph->is_fly = fly;
            car.engine->ManualFixedUpdate();
            // Entry i holds the state right after engine step i, before the clock moves on, so
            // differences between indices are counts of steps at 60 a second.
            gear.push_back(car.engine->cur_gear);
            drive.push_back(car.ph->val_up);
            pw.Step(1);
        }
    }
};

}  // namespace

TEST(CarEngineGears, FirstGearAfterASecondThenShiftsUpWithADriveCut) {
    GearRun g;
    g.Run(200, 20, false);  // 20 m/s: far above 7500 rpm in first gear
    // No shift in the first 1000 ms.
    int first = -1;
    // The run starts in gear 0, so the first other value marks the shift. The search result stays
    // -1 if none came, and the assertion below then stops the test before -1 is used as an index.
    for (int i = 0; i < int(g.gear.size()); ++i)
        if (g.gear[size_t(i)] != 0) {
            first = i;
            break;
        }
    ASSERT_GT(first, 55);
    EXPECT_LE(first, 64);
    EXPECT_EQ(g.gear[size_t(first)], 1);
    // The drive stays on in the shift step and the next, then is cut for about 100 ms.
    EXPECT_GT(g.drive[size_t(first)], 0.0f);
    EXPECT_GT(g.drive[size_t(first + 1)], 0.0f);
    int cut = 0;
    // Counting starts two steps after the shift, where the cut begins. Six or seven steps of 1/60
    // s are 100 to 117 ms; the bound of 20 ends the count if the drive does not return.
    for (int i = first + 2; i < first + 20 && g.drive[size_t(i)] == 0; ++i) ++cut;
    EXPECT_GE(cut, 6);
    EXPECT_LE(cut, 7);
    EXPECT_GT(g.drive[size_t(first + 2 + cut)], 0.0f);
    // The next shift (up, rpm above 7500) waits for another second.
    int second = -1;
    for (int i = first + 1; i < int(g.gear.size()); ++i)
        if (g.gear[size_t(i)] != 1) {
            second = i;
            break;
        }
    ASSERT_GT(second, 0);
    EXPECT_EQ(g.gear[size_t(second)], 2);
    // Sixty steps are the full 1000 ms between two shifts.
    EXPECT_GE(second - first, 60);
}

TEST(CarEngineGears, NoShiftAndNoCutInTheAir) {
    GearRun g;
    // 150 steps are 2.5 s at the speed that shifts up on the ground, so it is the flight that
    // holds the gear and not the waiting time.
    g.Run(150, 20, true);
    for (size_t i = 0; i < g.gear.size(); ++i) {
        EXPECT_EQ(g.gear[i], 0);
        EXPECT_GT(g.drive[i], 0.0f);
    }
    EXPECT_GT(g.car.engine->rpm, 8000.0f);  // free revving toward 8500..9000
}

TEST(CarEngineGears, ThresholdsAndReverse) {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
    pw.Step(70);  // clock past 1000 ms
    RQ_CarEngine* e = car.engine;
    const float now = Time::Game() * 1000;
    struct Case {
        int gear;
        float rpm, up;
        int expect;
    };
    // Shifting up needs more than 7500 rpm and real throttle, as 0.0005 is not enough; shifting
    // down happens between 4600 and 4400 rpm. Gear 1 does not drop to 0 and gear 5 is the last. A
    // negative demand goes from 2 straight to -1, without passing the gears between.
    const Case cases[] = {
        {2, 7600, 1, 3}, {2, 7400, 1, 2}, {2, 4600, 1, 2}, {2, 4400, 1, 1}, {1, 4000, 1, 1},
        {5, 8000, 1, 5}, {3, 8000, 0.0005f, 3}, {-1, 3000, -1, -1}, {2, 6000, -1, -1}, {0, 1000, 1, 1},
    };
    for (const Case& c : cases) {
        e->cur_gear = c.gear;
        e->rpm = c.rpm;
        // The last shift is set 1100 ms back for each row, so that a shift made by an earlier row
        // cannot block this one.
        e->time_change_gear = now - 1100;
        car.ph->val_up = c.up;
        e->is_fly = false;
        e->UpdateGear();
        EXPECT_EQ(e->cur_gear, c.expect) << c.gear << " " << c.rpm << " " << c.up;
    }
    // Within 1000 ms of the last shift nothing changes.
    e->cur_gear = 2;
    e->rpm = 8000;
    // Gear 2 at 8000 rpm with full throttle would go to 3, as in the table, so the 500 ms alone
    // hold it back.
    e->time_change_gear = now - 500;
    car.ph->val_up = 1;
    e->UpdateGear();
    EXPECT_EQ(e->cur_gear, 2);
}

TEST(CarEngineRpm, IdleJittersWithoutThrottle) {
    PhysicsWorld pw;
    TestCar car = MakeCar(pw, {0, 20, 0}, CarOptions{.step = false});
    car.ph->user_input.v_up = 0;
    for (int i = 0; i < 20; ++i) {
        float t = car.engine->GetNewRPM();
        EXPECT_GE(t, 750.0f);
        EXPECT_LE(t, 1100.0f);
    }
    // From 0 this step covers 80. From 990 just 10 are left, and the result stops on the target
    // instead of passing it.
    EXPECT_FLOAT_EQ(RQ_CarPhWheel::FloatStep2(0, 1000, 60, 0.02f), 80.0f);
    EXPECT_FLOAT_EQ(RQ_CarPhWheel::FloatStep2(990, 1000, 60, 0.02f), 1000.0f);
}
