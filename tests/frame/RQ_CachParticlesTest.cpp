/*
 * Checks when a pooled particle effect may be played again. PlayAll looks for an instance of the
 * template that can be reused and makes a new one under the pool otherwise. Reuse needs two
 * things: the frame counter must have passed playInFrameID, set five frames ahead at each play,
 * and no particle may be alive. The tests set the static RQ_Zelqa_Time::curFrameID by hand, so
 * stepping the world ages the particles while the frame guard is moved separately.
 */
#include <gtest/gtest.h>

#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

struct Pool {
    test::TestWorld tw;
    SceneObject* effect = nullptr;
    Pool() {
        effect = tw.world().CreateTemplate("Sparks");
        ParticleSystem* ps = effect->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = true;
        ps->duration = 0.1f;
        // At 200 a second for 0.1 seconds a cycle emits about 20 particles, and the last is gone
        // 0.05 seconds later.
        ps->rateOverTime = 200;
        ps->startLifetime = 0.05f;
        // This child has no particle system, so an instance still lists just one.
        tw.world().NewObject("Flash", effect->transform(), true);
        tw.world().FinishBuild(effect);
        RQ_Zelqa_Time::curFrameID = 10;
    }
};

TEST(RQ_CachParticles, TwoEffectsInOneFrameMakeTwoInstances) {
    Pool p;
    RQ_CachParticles* pool = RQ_CachParticles::me();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->object()->name, "CachParticles");
    auto* a = pool->PlayAll(Vec3(1, 0, 0), Quat::Identity(), p.effect);
    auto* b = pool->PlayAll(Vec3(2, 0, 0), Quat::Identity(), p.effect);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->obj.get(), b->obj.get());
    EXPECT_EQ(pool->items.size(), 2u);
    EXPECT_EQ(a->obj->transform()->parent(), pool->transform());
    EXPECT_EQ(a->transform()->position(), Vec3(1, 0, 0));
    ASSERT_EQ(a->systesm.size(), 1u);
    // The template loops; the instance must not, or it would never fall idle and could never be
    // reused.
    EXPECT_FALSE(a->systesm[0]->looping);
    EXPECT_TRUE(a->systesm[0]->isPlaying());
    EXPECT_EQ(a->playInFrameID, 15u);
}

TEST(RQ_CachParticles, ReusedOnlyAfterFiveFramesAndOnceIdle) {
    Pool p;
    RQ_CachParticles* pool = RQ_CachParticles::me();
    auto* a = pool->PlayAll(Vec3(), Quat::Identity(), p.effect);
    p.tw.Step(30);  // the short cycle is long over: no live particle
    ASSERT_EQ(a->systesm[0]->particleCount(), 0);
    // Played in frame 10, the guard is 15, and frame 15 itself is still too early: the counter has
    // to be greater.
    RQ_Zelqa_Time::curFrameID = 15;
    EXPECT_FALSE(a->CanReUse());
    EXPECT_NE(pool->PlayAll(Vec3(), Quat::Identity(), p.effect), a);
    RQ_Zelqa_Time::curFrameID = 40;
    p.tw.Step(30);
    EXPECT_TRUE(a->CanReUse());
    // Both instances are idle and past their guards (15 and 20) by now; the earlier one is taken.
    EXPECT_EQ(pool->PlayAll(Vec3(3, 0, 0), Quat::Identity(), p.effect), a);
    EXPECT_EQ(a->playInFrameID, 45u);
    // Playing: live particles keep it from reuse even past the frame guard.
    p.tw.Step(2);
    RQ_Zelqa_Time::curFrameID = 100;
    EXPECT_GT(a->systesm[0]->particleCount(), 0);
    EXPECT_FALSE(a->CanReUse());
}

TEST(RQ_CachParticles, AnInstanceDestroyedByItsUserIsForgotten) {
    Pool p;
    RQ_CachParticles* pool = RQ_CachParticles::me();
    auto* a = pool->PlayAll(Vec3(), Quat::Identity(), p.effect);
    p.tw.world().Destroy(a->obj.get());
    p.tw.Step();
    // Past the guard of 15, so only the loss of its object keeps the first instance from being
    // reused.
    RQ_Zelqa_Time::curFrameID = 100;
    auto* b = pool->PlayAll(Vec3(), Quat::Identity(), p.effect);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->obj.IsLive());
    EXPECT_EQ(pool->items.size(), 1u);
}

}  // namespace
