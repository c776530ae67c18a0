// The test track's car on other grounds: a road made of many boxes, and boxes far larger than the
// track's. To the wheels, flat ground is flat ground, whatever it is built of.
#include <gtest/gtest.h>

#include <cmath>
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
        t.ph()->WasMovedResetForces();  // the tyres let go of where it stood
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
