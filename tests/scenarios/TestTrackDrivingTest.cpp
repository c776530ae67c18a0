// Driving the test track's car with real physics: acceleration and gears, brakes, steering, hand
// brake and surface grip.
#include <gtest/gtest.h>

#include "scenarios/TestTrackSupport.h"

using eng::Vec3;
using eng::test::TestTrack;

TEST(TestTrackDriving, FullThrottlePasses100AndShiftsUp) {
    TestTrack t;
    ASSERT_NE(t.car, nullptr);
    EXPECT_TRUE(t.ph()->IsBound());
    EXPECT_NEAR(t.body()->mass(), 1200, 1);
    EXPECT_EQ(t.Wheel(0)->contactInfo.isInContact(), true);
    int maxGear = 0;
    t.Throttle(1);
    bool reached = t.StepUntil(
        [&] {
            maxGear = std::max(maxGear, t.ph()->engine->cur_gear);
            return t.Kmh() >= 100;
        },
        900);
    EXPECT_TRUE(reached) << "top " << t.Kmh() << " km/h";
    EXPECT_GE(maxGear, 3);
    // Straight ahead, upright.
    EXPECT_LT(std::fabs(t.body()->position().x), 2.0f);
    EXPECT_GT(t.car->transform()->up().y, 0.95f);
}

TEST(TestTrackDriving, BrakingFrom100GetsBelow20AndReleasedTheCarComesToRest) {
    TestTrack t;
    ASSERT_NE(t.car, nullptr);
    ASSERT_TRUE(t.ReachKmh(100, 900));
    t.Throttle(0);
    t.Brake(1);
    const float z0 = t.body()->position().z;
    EXPECT_TRUE(t.StepUntil([&] { return t.Kmh() < 20; }, 400)) << t.Kmh();
    EXPECT_GT(t.Kmh(), 0);  // still rolling forward: below 20 km/h the brake pedal would reverse
    EXPECT_GT(t.body()->position().z - z0, 10);
    // Released, it coasts on (the coast brake only takes hold below 15 km/h) and stops within 10 s.
    t.Release();
    EXPECT_TRUE(t.StepUntil([&] { return std::fabs(t.Kmh()) < 0.2f; }, 600)) << t.Kmh();
    // And stays there: no creeping away on the tyre anchors.
    const Vec3 p = t.body()->position();
    t.tw.Step(60);
    EXPECT_LT(Vec3::Distance(p, t.body()->position()), 0.05f);
}

TEST(TestTrackDriving, SteeringAt50TurnsThroughACircleWithoutSpinning) {
    TestTrack t;
    ASSERT_NE(t.car, nullptr);
    ASSERT_TRUE(t.ReachKmh(50, 600));
    t.Throttle(0.35f);
    t.Steer(0.5f);
    float turned = 0, worstSlip = 0;
    Vec3 prev = t.car->transform()->forward();
    const Vec3 start = t.body()->position();
    bool full = t.StepUntil(
        [&] {
            const Vec3 f = t.car->transform()->forward();
            const float d = Vec3::SignedAngle(Vec3(prev.x, 0, prev.z), Vec3(f.x, 0, f.z), Vec3::Up());
            prev = f;
            EXPECT_LE(d, 0.01f) << "turned right";  // steering left turns counter-clockwise (negative yaw)
            turned -= d;
            const Vec3 v = t.body()->velocity();
            if (v.Magnitude() > 3)
                worstSlip = std::max(worstSlip, Vec3::Angle(Vec3(f.x, 0, f.z), Vec3(v.x, 0, v.z)));
            return turned >= 360;
        },
        1500);
    EXPECT_TRUE(full) << "turned " << turned;
    // The inner wheels lift as it turns in and the tail steps out a little; a spin goes far past this.
    EXPECT_LT(worstSlip, 30) << "the car slid sideways";
    EXPECT_GT(t.car->transform()->up().y, 0.9f);
    // A circle comes back near where it started.
    EXPECT_LT(Vec3::Distance(start, t.body()->position()), 15);
}

TEST(TestTrackDriving, HandBrakeLocksTheRearWheels) {
    TestTrack t;
    ASSERT_NE(t.car, nullptr);
    ASSERT_TRUE(t.ReachKmh(60, 600));
    t.Throttle(0);
    t.HandBrake(true);
    t.tw.Step(20);
    ASSERT_GT(t.Kmh(), 20);
    for (int i : {2, 3}) EXPECT_NEAR(t.Wheel(i)->rot_speed, 0, 1e-4) << "rear wheel " << i << " still turns";
    for (int i : {0, 1}) EXPECT_GT(t.Wheel(i)->rot_speed, 0.01f) << "front wheel " << i << " stopped";
}

TEST(TestTrackDriving, DirtGivesLessGripThanAsphalt) {
    struct Run {
        float kmh;
        float rearSlip;
        std::string surface;
    };
    auto drive = [](Vec3 at) {
        TestTrack t(at);
        EXPECT_NE(t.car, nullptr);
        if (!t.car) return Run{};
        const RQ_PhysicMaterialData* s = t.Wheel(2)->contactInfo.phMatData();
        Run r{0, 0, s && s->mat ? s->mat->name : ""};
        t.Throttle(1);
        for (int i = 0; i < 120; ++i) {
            t.tw.Step(1);
            r.rearSlip = std::max(r.rearSlip, t.Wheel(2)->m_frictionSlip);
        }
        r.kmh = t.Kmh();
        return r;
    };
    const Run asphalt = drive({0, 0, 0});
    const Run dirt = drive({-60, 0, 20});
    EXPECT_EQ(asphalt.surface, "Asphalt");
    EXPECT_EQ(dirt.surface, "Dirt");
    EXPECT_LT(dirt.kmh, asphalt.kmh * 0.85f) << "dirt " << dirt.kmh << " asphalt " << asphalt.kmh;
    EXPECT_GT(dirt.rearSlip, asphalt.rearSlip);
}
