// The test track's car meets the wall and the ground: collision sound and strength, skid marks.
#include <gtest/gtest.h>

#include "frame/RQ_CachParticles.h"
#include "scenarios/TestTrackSupport.h"
#include "vehicles/RQ_CarSoundCollision.h"
#include "vehicles/RQ_Created.h"

using eng::Vec3;
using eng::test::TestTrack;

TEST(TestTrackContacts, AHitOnTheWallPlaysACollisionSoundByStrength) {
    TestTrack t({0, 0, -40}, 180);  // 20 m in front of the wall
    ASSERT_NE(t.car, nullptr);
    ASSERT_EQ(RQ_CarSoundCollision::arr.size(), 4u);
    for (const auto& v : RQ_CarSoundCollision::arr) ASSERT_FALSE(v->sound->isPlaying());
    t.Throttle(1);
    float before = 0;
    const bool hit = t.StepUntil(
        [&] {
            for (const auto& v : RQ_CarSoundCollision::arr)
                if (v->sound->isPlaying()) return true;
            before = t.Kmh();
            return false;
        },
        400);
    ASSERT_TRUE(hit) << "no collision sound; car at z " << t.body()->position().z;
    EXPECT_GT(before, 30);
    EXPECT_LT(t.body()->position().z, -50);
    const RQ_CarSoundCollision* voice = nullptr;
    for (const auto& v : RQ_CarSoundCollision::arr)
        if (v->sound->isPlaying()) voice = v.get();
    // Volume = clamp01(strength / 5000) x base volume: the strength of a 1200 kg car hitting a
    // wall at about before km/h is 0.2 x m x v.
    const float strength = voice->sound->volume / voice->mulVolume * 5000;
    const float expected = 0.2f * 1200 * before / 3.6f;
    EXPECT_GE(strength, 250);
    EXPECT_NEAR(strength, std::min(expected, 5000.0f), 0.35f * expected);
    EXPECT_EQ(t.car->lastCollisionSound, voice->lastPlay);
    EXPECT_NEAR(Vec3::Distance(voice->transform()->position(), t.body()->position()), 2.2f, 1.0f);
    // Above 300 the impact particles play from the effect pool.
    ASSERT_NE(RQ_CachParticles::me(), nullptr);
    EXPECT_FALSE(RQ_CachParticles::me()->items.empty());
}

namespace {
int SledCount() {
    eng::Transform* sleds = RQ_Created::me ? RQ_Created::me->Sleds.get() : nullptr;
    return sleds ? sleds->childCount() : -1;
}
// Segments laid so far by every ribbon of the car (each adds a quad of drawn vertices).
int Running(const RQ_CarControl& car) {
    int n = 0;
    for (const auto& w : car.wheels)
        for (const auto& s : w->mats) n += s->wasStarted;
    return n;
}
int DrawnVertices(const RQ_CarControl& car) {
    int n = 0;
    for (const auto& w : car.wheels)
        for (const auto& s : w->mats)
            for (const eng::Color32& c : s->colorArr) n += c.r > 0 && c.a == 0;
    return n;
}
}  // namespace

TEST(TestTrackContacts, SkidMarksAppearWhenSlidingAndNotWhenGripping) {
    TestTrack t;
    ASSERT_NE(t.car, nullptr);
    // Gripping: a gentle run down the straight, then cruising. (Any marks the landing on the
    // springs and the pull-away left have ended by then.)
    t.Throttle(0.5f);
    t.tw.Step(120);
    t.Throttle(0.1f);
    t.tw.Step(30);
    int gripSteps = 0, gripMarked = 0;
    for (int i = 0; i < 90; ++i) {
        t.tw.Step(1);
        bool gripping = true;
        for (int w = 0; w < 4; ++w) gripping = gripping && t.Wheel(w)->m_frictionSlip <= 0.3f;
        gripSteps += gripping;
        gripMarked += gripping && Running(*t.car) > 0;
    }
    EXPECT_GT(t.Kmh(), 20);
    EXPECT_GT(gripSteps, 60);
    EXPECT_EQ(gripMarked, 0) << "ribbons run while every tyre grips";
    const int drawnGripping = DrawnVertices(*t.car);

    // Sliding: hand brake and full lock.
    t.Throttle(0);
    t.HandBrake(true);
    t.Steer(1);
    int slideMarked = 0;
    for (int i = 0; i < 40; ++i) {
        t.tw.Step(1);
        slideMarked += Running(*t.car) > 0;
    }
    EXPECT_GT(slideMarked, 30);
    EXPECT_GT(SledCount(), 0);
    EXPECT_GT(DrawnVertices(*t.car), drawnGripping);
    // The ribbons lie on the ground, by the car.
    for (const auto& w : t.car->wheels)
        for (const auto& s : w->mats) {
            ASSERT_NE(s->mesh, nullptr);
            EXPECT_EQ(s->mesh->name, "TireSled(Generated)");
            EXPECT_EQ(s->go->layer(), eng::Layers::NameToLayer("Static"));
        }
}
