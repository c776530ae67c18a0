// The test track's car left lying with every wheel off the ground: beached on a block or on its
// roof it respawns after the hung car's delay; flying through a jump it does not.
#include <gtest/gtest.h>

#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Collider.h"
#include "scenarios/TestTrackSupport.h"

using eng::Quat;
using eng::Vec3;
using eng::test::TestTrack;

namespace {

// A static block narrower and shorter than the car's wheel base: the hull rests on it, the wheels
// hang beside it with their rays above the asphalt.
void Block(TestTrack& t, Vec3 at, float height) {
    eng::SceneObject* o = t.tw.world().CreateObject("Block");
    o->SetLayer(eng::Layers::NameToLayer("Static"));
    o->transform()->SetPosition(at + Vec3(0, height / 2, 0));
    o->AddComponent<eng::BoxCollider>()->SetSize({1.0f, height, 1.6f});
}

bool AllWheelsUp(const TestTrack& t) { return t.ph()->num_wheel_contacts == 0; }

}  // namespace

TEST(TestTrackHungCar, LyingStillWithItsWheelsInTheAirItRespawnsAfterTheDelay) {
    struct Case {
        const char* name;
        bool block;  // beached on a block; else dropped onto its roof
    };
    for (const Case c : {Case{"beached on a block", true}, Case{"on its roof", false}}) {
        TestTrack t({0, 0, 40});
        ASSERT_NE(t.car, nullptr);
        const Vec3 at(0, 0, 60);
        if (c.block) {
            Block(t, at, 1.2f);
            t.car->Align(at + Vec3(0, 2, 0), Quat::Identity(), 3);
        } else {
            t.car->transform()->SetPositionAndRotation(at + Vec3(0, 2, 0), Quat::Euler(0, 0, 180));
            eng::Physics::SyncTransforms();
        }
        // It falls, comes to rest and lies there, the throttle held all the while: no wheel drives it.
        t.Throttle(1);
        float stillSince = -1;  // game ms of the first frame of the current still spell
        for (int f = 0; f < 360 && !t.car->resp; ++f) {
            t.tw.Step(1);
            const bool still = AllWheelsUp(t) && t.car->linM < 0.5f && t.car->angM < 0.5f;
            if (!still) stillSince = -1;
            else if (stillSince < 0) stillSince = RQ_Zelqa_Time::Game();
        }
        ASSERT_NE(t.car->resp.get(), nullptr) << c.name << ": never respawned";
        ASSERT_GE(stillSince, 0) << c.name << ": respawned while it moved";
        const float after = RQ_Zelqa_Time::Game() - stillSince;
        EXPECT_GE(after, RQ_CarControl::kHungRespMs) << c.name;
        EXPECT_LE(after, RQ_CarControl::kHungRespMs + 50) << c.name;
        if (!c.block) {
            // Righted where it lay: back on its wheels.
            t.Release();
            t.tw.Step(90);
            EXPECT_GT(t.car->transform()->up().y, 0.95f) << c.name;
            EXPECT_EQ(t.ph()->num_wheel_contacts, 4) << c.name;
        }
    }
}

TEST(TestTrackHungCar, AJumpLongerThanTheDelayIsNoHungCar) {
    TestTrack t({0, 0, 40});
    ASSERT_NE(t.car, nullptr);
    // Thrown up and forward: about 1.8 s in the air.
    t.body()->SetVelocity({0, 9, 12});
    int airborne = 0;
    for (int f = 0; f < 180 && (airborne == 0 || AllWheelsUp(t)); ++f) {
        t.tw.Step(1);
        if (AllWheelsUp(t)) ++airborne;
        EXPECT_EQ(t.car->resp.get(), nullptr) << "frame " << f;
    }
    EXPECT_GT(airborne / 60.0f * 1000, RQ_CarControl::kHungRespMs) << "the flight is longer than the delay";
    EXPECT_EQ(t.car->resp.get(), nullptr);
}
