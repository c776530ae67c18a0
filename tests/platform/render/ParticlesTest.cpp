/*
 * Runs a particle system in a small test world and counts its live particles as the world is
 * stepped, sixty steps to the second. Fx gives each test a fresh world whose system is already
 * playing. The tests that need an empty start therefore call Stop(true) first, which ends playing
 * and clears the particles.
 */
#include <gtest/gtest.h>

#include "platform/render/Particles.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

struct Fx {
    test::TestWorld tw;
    ParticleSystem* ps = tw.world().CreateObject("Fx")->AddComponent<ParticleSystem>();
};

TEST(Particles, PlaysOnAwakeEmitsAtItsRateAndStops) {
    Fx f;
    f.ps->rateOverTime = 60;
    f.ps->startLifetime = 10;
    EXPECT_TRUE(f.ps->isPlaying());
    f.tw.Step(30);  // half a second
    EXPECT_NEAR(f.ps->particleCount(), 30, 1);
    f.ps->Stop();
    int n = f.ps->particleCount();
    f.tw.Step(10);
    EXPECT_EQ(f.ps->particleCount(), n);  // no new ones, the old ones live on
    EXPECT_TRUE(f.ps->isPlaying());
    EXPECT_FALSE(f.ps->isEmitting());
    f.ps->Stop(true);
    EXPECT_EQ(f.ps->particleCount(), 0);
    EXPECT_FALSE(f.ps->isPlaying());
}

TEST(Particles, EmitBurstsDieAfterTheirLifetime) {
    Fx f;
    f.ps->Stop(true);
    f.ps->startLifetime = 0.5f;
    f.ps->startColor = Color::Red();
    f.ps->Emit(12);
    EXPECT_EQ(f.ps->particleCount(), 12);
    EXPECT_EQ(f.ps->particles()[0].color, Color::Red());
    // 20 steps are 0.33 s, short of the 0.5 s lifetime; the next 12 bring it to 0.53 s, past it.
    f.tw.Step(20);
    EXPECT_EQ(f.ps->particleCount(), 12);
    f.tw.Step(12);
    EXPECT_EQ(f.ps->particleCount(), 0);
    // maxParticles caps a burst.
    f.ps->maxParticles = 5;
    f.ps->Emit(50);
    EXPECT_EQ(f.ps->particleCount(), 5);
}

TEST(Particles, NonLoopingCycleEndsAndEmissionCanBeSwitchedOff) {
    Fx f;
    f.ps->Stop(true);
    f.ps->looping = false;
    f.ps->duration = 0.25f;
    f.ps->startLifetime = 0.25f;
    f.ps->rateOverTime = 100;
    f.ps->Play();
    // One second outlasts the 0.25 s cycle plus the 0.25 s its last particles live.
    f.tw.Step(60);
    EXPECT_EQ(f.ps->particleCount(), 0);
    EXPECT_FALSE(f.ps->isPlaying());

    f.ps->looping = true;
    f.ps->emissionEnabled = false;
    f.ps->Play();
    f.tw.Step(30);
    EXPECT_EQ(f.ps->particleCount(), 0);
    EXPECT_TRUE(f.ps->isPlaying());
}

}  // namespace
