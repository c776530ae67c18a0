// The test track's car on other grounds: a road made of many boxes, and boxes far larger than the
// track's. To the wheels, flat ground is flat ground, whatever it is built of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "platform/physics/Collider.h"
#include "scenarios/TestTrackSupport.h"

using eng::Quat;
using eng::Vec3;
using eng::test::TestTrack;

namespace {

// Static asphalt tiles between the given edges (top face at y = 0).
void Tiles(TestTrack& t, const std::vector<float>& xs, const std::vector<float>& zs) {
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t k = 0; k + 1 < zs.size(); ++k) {
            eng::SceneObject* o = t.tw.world().CreateObject("Tile");
            o->SetLayer(eng::Layers::NameToLayer("Static"));
            o->transform()->SetPosition({(xs[i] + xs[i + 1]) / 2, -0.5f, (zs[k] + zs[k + 1]) / 2});
            auto* box = o->AddComponent<eng::BoxCollider>();
            box->SetSize({xs[i + 1] - xs[i], 1, zs[k + 1] - zs[k]});
            box->SetMaterial(t.tw.world().Find("Asphalt")->GetComponent<eng::BoxCollider>()->material());
        }
}

}  // namespace

// Aligned with its centre and every wheel a centimetre from the corners where boxes meet, the car
// stands and settles exactly as it does when aligned on one box.
TEST(TestTrackGround, ACarOnTheJointsOfBoxesStandsAsOnOneBox) {
    struct Rest {
        Vec3 offset;  // from where it was aligned
        Vec3 up;
    };
    auto alignAndSettle = [](Vec3 at, bool tiles) {
        TestTrack t;
        EXPECT_NE(t.car, nullptr);
        if (!t.car) return Rest{};
        // Joints under the car's centre and under both tracks and both axles.
        if (tiles) Tiles(t, {at.x - 20, at.x - 0.8f, at.x, at.x + 0.8f, at.x + 20}, {at.z - 20, at.z - 1.3f, at.z, at.z + 1.35f, at.z + 20});
        const Vec3 to = at + Vec3(0.01f, 0, 0.01f);
        t.car->Align(to, Quat::Identity(), 3);
        EXPECT_GT(t.car->transform()->up().y, 0.9999f) << "aligned tilted at " << to.x;
        t.tw.Step(120);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(t.Wheel(i)->IsInContact()) << i;
        return Rest{t.body()->position() - to, t.car->transform()->up()};
    };
    const Rest one = alignAndSettle({20, 0, 100}, false);
    const Rest joints = alignAndSettle({300, 0, 0}, true);
    EXPECT_NEAR(joints.offset.y, one.offset.y, 1e-3f);
    EXPECT_LT(Vec3::Distance(joints.offset, one.offset), 2e-3f);
    EXPECT_LT(Vec3::Angle(joints.up, one.up), 0.05f);
}

// A car standing on its springs and then aligned elsewhere (as a respawn, a race start or a
// traffic spawn does) stays where it was put: the tyres let go of the ground it stood on. Moved
// along the ground, across it, and turned round on the spot.
TEST(TestTrackGround, ACarAlignedElsewhereStaysWhereItWasPut) {
    struct Case {
        const char* name;
        Vec3 to;
        float yaw;
    };
    const Case cases[] = {{"ahead", {0, 0, 40}, 0}, {"to the side", {25, 0, 10}, 0}, {"turned round", {0, 0, 0}, 180}};
    for (const Case& c : cases) {
        TestTrack t;  // aligned at the origin and settled
        ASSERT_NE(t.car, nullptr);
        t.car->Align(c.to, Quat::Euler(0, c.yaw, 0), 3);
        const Vec3 placed = t.body()->position();
        const Vec3 placedAhead = t.car->transform()->forward();
        float drift = 0;
        for (int f = 0; f < 60; ++f) {
            t.tw.Step(1);
            Vec3 d = t.body()->position() - placed;
            d.y = 0;
            drift = std::max(drift, d.Magnitude());
        }
        EXPECT_LT(drift, 0.05f) << c.name;
        EXPECT_LT(Vec3::Angle(t.car->transform()->forward(), placedAhead), 1.0f) << c.name;
        Vec3 v = t.body()->velocity();
        v.y = 0;
        EXPECT_LT(v.Magnitude(), 0.05f) << c.name;
    }
}

namespace {

// What the car did, frame by frame.
struct Trace {
    std::vector<float> height, kmh, yaw;
};

// A scripted 30 s drive that stays on the track's asphalt: away, a slalom, a long left loop, a
// right one, braking. The cues are (first frame, throttle, brake, steer).
Trace DriveScript(TestTrack& t) {
    struct Cue {
        int frame;
        float gas, brake, steer;
    };
    static constexpr Cue kScript[] = {{0, 0.8f, 0, 0},       {150, 0.6f, 0, 0.4f},   {200, 0.6f, 0, -0.4f},
                                      {250, 0.6f, 0, 0.4f},  {300, 0.5f, 0, 0},      {360, 0.5f, 0, 0.5f},
                                      {900, 0.5f, 0, -0.5f}, {1500, 0, 0.6f, -0.2f}, {1650, 0.3f, 0, 0}};
    Trace tr;
    size_t next = 0;
    float yaw = 0;
    Vec3 prev = t.car->transform()->forward();
    for (int f = 0; f < 1800; ++f) {
        if (next < std::size(kScript) && kScript[next].frame == f) {
            const Cue& c = kScript[next++];
            t.Throttle(c.gas);
            t.Brake(c.brake);
            t.Steer(c.steer);
        }
        t.tw.Step(1);
        const Vec3 fw = t.car->transform()->forward();
        yaw += Vec3::SignedAngle(Vec3(prev.x, 0, prev.z), Vec3(fw.x, 0, fw.z), Vec3::Up());
        prev = fw;
        tr.height.push_back(t.body()->position().y);
        tr.kmh.push_back(t.Kmh());
        tr.yaw.push_back(yaw);
    }
    return tr;
}

float MaxAbs(const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

// The same script driven on the track and on a 5 km box (the car near one of its corners) gives
// the same ride: heights within a millimetre, speed and heading within 1 % all the way.
TEST(TestTrackGround, AFiveKilometreBoxDrivesLikeTheTrack) {
    auto drive = [](bool huge) {
        TestTrack t;
        EXPECT_NE(t.car, nullptr);
        if (!t.car) return Trace{};
        if (huge) {
            auto* asphalt = t.tw.world().Find("Asphalt")->GetComponent<eng::BoxCollider>();
            asphalt->SetSize({5000, 1, 5000});
            asphalt->SetCenter({2300, -0.5f, 2150});  // its top face where the track's is
        }
        return DriveScript(t);
    };
    const Trace track = drive(false), huge = drive(true);
    ASSERT_EQ(track.kmh.size(), huge.kmh.size());
    const float topKmh = MaxAbs(track.kmh), turned = MaxAbs(track.yaw);
    EXPECT_GT(topKmh, 40);
    EXPECT_GT(turned, 360);
    for (size_t i = 0; i < track.kmh.size(); ++i) {
        ASSERT_NEAR(huge.height[i], track.height[i], 1e-3f) << "frame " << i;
        ASSERT_NEAR(huge.kmh[i], track.kmh[i], 0.01f * topKmh) << "frame " << i;
        ASSERT_NEAR(huge.yaw[i], track.yaw[i], 0.01f * turned) << "frame " << i;
    }
}
