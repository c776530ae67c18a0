// Driving the test track's car with real physics: acceleration and gears, brakes, steering, hand
// brake and surface grip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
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

namespace {

// What a run round a circle showed.
struct CircleRun {
    float minKmh = 1e9f;
    float minRadius = 1e9f, maxRadius = 0;
    float minUp = 1;
    int steps = 0;
    int saturated = 0;   // steps with the driver asking for full lock
    int sliding = 0;     // steps with a front and a rear tyre at the limit of their grip
    int twoLifted = 0;   // steps with two wheels or more more than 0.1 m off the ground
};

// A driver that follows a circle of the given centre and radius: it steers for a point on the
// circle a little ahead (as a driver looks ahead) and works up to a speed and holds it with the
// throttle and a touch of brake. Runs `frames` frames and records the last `record` of them.
CircleRun DriveCircle(TestTrack& t, Vec3 centre, float radius, float dir, float kmh, int frames, int record) {
    CircleRun r;
    const float from = std::max(30.0f, t.Kmh());
    for (int f = 0; f < frames; ++f) {
        Vec3 p = t.body()->position();
        p.y = 0;
        Vec3 fw = t.car->transform()->forward();
        fw = Vec3(fw.x, 0, fw.z).Normalized();
        const float speed = t.Kmh();
        const float ahead = std::max(8.0f, speed / 3.6f * 0.6f);
        const Vec3 rp = p - centre;
        const float a = std::atan2(rp.z, rp.x) + dir * ahead / radius;
        const Vec3 aim = (centre + Vec3(std::cos(a), 0, std::sin(a)) * radius - p).Normalized();
        const float alpha = Vec3::SignedAngle(fw, aim, Vec3::Up()) * eng::kDeg2Rad;
        const float wheelAngle = std::atan(2 * 2.65f * std::sin(alpha) / ahead) * eng::kRad2Deg;
        const float steer = std::clamp(-wheelAngle / 40.0f * 8.0f, -1.0f, 1.0f);
        const float target = std::min(kmh, from + f * 0.3f);
        t.Steer(steer);
        t.Throttle(std::clamp(target - speed, 0.0f, 1.0f));
        t.Brake(speed > target + 4 ? 0.3f : 0.0f);
        t.tw.Step(1);
        if (f < frames - record) continue;
        ++r.steps;
        const float rad = Vec3::Distance(Vec3(t.body()->position().x, 0, t.body()->position().z), centre);
        r.minRadius = std::min(r.minRadius, rad);
        r.maxRadius = std::max(r.maxRadius, rad);
        r.minKmh = std::min(r.minKmh, t.Kmh());
        r.minUp = std::min(r.minUp, t.car->transform()->up().y);
        if (std::fabs(steer) >= 1) ++r.saturated;
        auto atLimit = [&](int i) { return t.Wheel(i)->m_frictionSlip > 0; };
        if ((atLimit(0) || atLimit(1)) && (atLimit(2) || atLimit(3))) ++r.sliding;
        int lifted = 0;
        for (int i = 0; i < 4; ++i)
            if (!t.Wheel(i)->IsInContact() && t.Wheel(i)->pos_WithRadiusWS.y > 0.1f) ++lifted;
        if (lifted >= 2) ++r.twoLifted;
    }
    return r;
}

}  // namespace

// At the grip limit the car slides on all four wheels instead of lifting two of them: on a 50 m
// circle it holds 88 km/h for 10 s, turning left and turning right; asked for more (110 km/h) the
// driver runs out of lock, the nose runs wide, and still no two wheels leave the ground.
TEST(TestTrackDriving, AtTheGripLimitOnA50mCircleTheCarSlidesOnItsWheels) {
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "turning left" : "turning right");
        TestTrack t;
        ASSERT_NE(t.car, nullptr);
        // A skid pad: the asphalt made large, nothing else on it.
        t.tw.world().Find("Asphalt")->GetComponent<eng::BoxCollider>()->SetSize({2000, 1, 2000});
        for (const char* name : {"Dirt Patch", "Ramp", "Wall"}) t.tw.world().Destroy(t.tw.world().Find(name));
        const float radius = 50;
        Vec3 start = t.body()->position();
        Vec3 centre = start - t.car->transform()->right() * (radius * side);
        centre.y = 0;
        const Vec3 out = start - centre;
        const float dir = Vec3::Dot(Vec3(-out.z, 0, out.x), t.car->transform()->forward()) > 0 ? 1.0f : -1.0f;

        const CircleRun hold = DriveCircle(t, centre, radius, dir, 88, 1050, 600);
        EXPECT_GE(hold.minKmh, 85);
        EXPECT_GT(hold.minRadius, radius - 3);
        EXPECT_LT(hold.maxRadius, radius + 3);
        EXPECT_GT(hold.sliding, hold.steps / 2) << "the tyres are not at their limit";
        EXPECT_EQ(hold.twoLifted, 0);
        EXPECT_GT(hold.minUp, 0.95f);

        const CircleRun beyond = DriveCircle(t, centre, radius, dir, 110, 480, 300);
        EXPECT_GT(beyond.saturated, beyond.steps / 4) << "the steering never ran out";
        EXPECT_GT(beyond.maxRadius, radius + 5) << "the nose did not run wide";
        EXPECT_EQ(beyond.twoLifted, 0);
        EXPECT_GT(beyond.minUp, 0.95f);
    }
}
