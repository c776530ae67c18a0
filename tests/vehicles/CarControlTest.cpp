// The car controller's damage rules, the collision-sound voices and the contact record, on a car
// object without physics of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarData.h"
#include "vehicles/RQ_CarSoundCollision.h"
#include "vehicles/RQ_PhysicMaterialData.h"
#include "vehicles/Zv_ContactInfo.h"

using eng::Vec3;

namespace {

RQ_CarControl* MakeCar(eng::World& w, const char* name) {
    eng::LogCapture quiet;  // a car without an engine logs that it stays inert
    return w.CreateObject(name)->AddComponent<RQ_CarControl>();
}

}  // namespace

TEST(CarControlDamage, HealthTruncatesAndExplosionsScaleByStrength) {
    eng::test::TestWorld tw;
    RQ_CarControl* car = MakeCar(tw.world(), "Car");
    EXPECT_FALSE(car->MinusLive({}, 0.9f, nullptr));
    EXPECT_EQ(car->live(), 85);
    // No number, or an infinite one, does nothing; a huge negative amount never kills.
    for (float amount : {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(car->MinusLive({}, amount, nullptr)) << amount;
        EXPECT_EQ(car->live(), 85) << amount;
    }
    EXPECT_FALSE(car->MinusLive({}, -1e38f, nullptr));
    EXPECT_EQ(car->live(), 2147483647);
    EXPECT_TRUE(car->GetCanKill());
    car->SetLive(85);

    struct Case {
        float impVal;
        int live;
    };
    for (Case c : {Case{1100, 85}, Case{1300, 35}}) {
        RQ_CarControl* k = MakeCar(tw.world(), "Blast");
        RQ_ImpactHandler::Data d;
        d.impVal = c.impVal;
        k->Impact(d);
        EXPECT_EQ(k->live(), c.live) << c.impVal;
    }

    // 1700 costs the full 100: the car is destroyed and the killer credited.
    RQ_CarControl* killer = MakeCar(tw.world(), "Killer");
    eng::LogCapture log;
    RQ_ImpactHandler::Data d;
    d.impVal = 1700;
    d.whoDidIt = killer;
    car->Impact(d);
    EXPECT_EQ(car->live(), 0);
    EXPECT_NE(car->kill.get(), nullptr);
    EXPECT_EQ(car->dead_count, 1);
    EXPECT_EQ(car->from_killed.get(), killer);
    EXPECT_EQ(killer->kill_count, 1);
    EXPECT_TRUE(log.Contains("Imp - CarKill"));
    // While the destruction runs nothing more happens.
    EXPECT_FALSE(car->GetCanKill());
    EXPECT_FALSE(car->CanResp());
    car->Kill(nullptr);
    car->Resp();
    EXPECT_EQ(car->dead_count, 1);
    EXPECT_EQ(car->resp.get(), nullptr);
}

TEST(CarSoundCollision, OneSoundPerCarGateVolumeByStrengthAndParticlesByEntry) {
    eng::test::TestWorld tw(true);
    eng::World& w = tw.world();
    auto clip = eng::Assets::Get<eng::AudioClip>("impact");
    ASSERT_NE(clip, nullptr);
    for (int i = 0; i < 3; ++i) {
        eng::SceneObject* v = w.CreateObject("Voice");
        auto* s = v->AddComponent<eng::AudioSource>();
        s->clip = clip;
        s->volume = 0.8f;
        v->AddComponent<RQ_CarSoundCollision>();
    }
    ASSERT_EQ(RQ_CarSoundCollision::arr.size(), 3u);
    // Three particle templates, by strength.
    eng::SceneObject* fx[3];
    auto* data = w.CreateObject("CarData")->AddComponent<RQ_CarData>();
    for (auto*& f : fx) {
        f = w.CreateTemplate("Sparks");
        f->AddComponent<eng::ParticleSystem>();
        data->impactParticles.push_back(f);
    }
    RQ_CarControl* a = MakeCar(w, "A");
    RQ_CarControl* b = MakeCar(w, "B");
    tw.Step(12);  // past the first 80 ms of the run
    auto playing = [] {
        int n = 0;
        for (const auto& v : RQ_CarSoundCollision::arr) n += v->sound->isPlaying();
        return n;
    };
    auto pooled = [&](int entry) {
        int n = 0;
        if (RQ_CachParticles* p = RQ_CachParticles::me())
            for (const auto& it : p->items) n += it->fromObject.get() == fx[entry];
        return n;
    };
    eng::ContactPoint cp;
    cp.point = {1, 2, 3};
    RQ_CarSoundCollision::NewImpact(240, cp, a);  // below 250: nothing
    EXPECT_EQ(playing(), 0);
    RQ_CarSoundCollision::NewImpact(2500, cp, a);
    EXPECT_EQ(playing(), 1);
    const RQ_CarSoundCollision* first = nullptr;
    for (const auto& v : RQ_CarSoundCollision::arr)
        if (v->sound->isPlaying()) first = v.get();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->sound->volume, 0.4f);  // half of the base volume at 2500
    EXPECT_EQ(first->transform()->position(), cp.point);
    EXPECT_EQ(pooled(1), 1);  // 2000 < 2500 <= 3500: entry 1
    // The same car again within 80 ms: nothing; another car: its own gate.
    RQ_CarSoundCollision::NewImpact(6000, cp, a);
    EXPECT_EQ(playing(), 1);
    RQ_CarSoundCollision::NewImpact(280, cp, b);  // a sound but no particles
    EXPECT_EQ(playing(), 2);
    EXPECT_EQ(pooled(0), 0);
    tw.Step(6);  // 100 ms later
    std::vector<const RQ_CarSoundCollision*> busy;
    for (const auto& v : RQ_CarSoundCollision::arr)
        if (v->sound->isPlaying()) busy.push_back(v.get());
    RQ_CarSoundCollision::NewImpact(6000, cp, a);
    EXPECT_EQ(playing(), 3);
    EXPECT_EQ(pooled(2), 1);
    const RQ_CarSoundCollision* loud = nullptr;
    for (const auto& v : RQ_CarSoundCollision::arr)
        if (v->sound->isPlaying() && std::find(busy.begin(), busy.end(), v.get()) == busy.end()) loud = v.get();
    ASSERT_NE(loud, nullptr);
    EXPECT_FLOAT_EQ(loud->sound->volume, 0.8f);  // full volume from 5000
    // Every voice busy: skipped, but the car's gate restarts.
    tw.Step(6);
    const float before = a->lastCollisionSound;
    RQ_CarSoundCollision::NewImpact(1000, cp, a);
    EXPECT_EQ(playing(), 3);
    EXPECT_GT(a->lastCollisionSound, before);
}

TEST(ContactInfo, LooksUpSurfaceDataOnlyWhenTheMaterialChanges) {
    eng::test::TestWorld tw;
    auto asphalt = std::make_shared<eng::PhysicMaterial>("A");
    auto dirt = std::make_shared<eng::PhysicMaterial>("D");
    auto* s = tw.world().CreateObject("Surface")->AddComponent<RQ_PhysicMaterialData>();
    s->mat = asphalt;
    tw.Step(1);  // registers before its first frame
    ASSERT_EQ(RQ_PhysicMaterialData::Get(asphalt.get()), s);
    EXPECT_EQ(RQ_PhysicMaterialData::Get(dirt.get()), nullptr);

    Zv_ContactInfo c;
    c.SetPhMat(asphalt.get());
    EXPECT_EQ(c.phMatData(), s);
    // Same material again: no new lookup (the data stays even after the registry changes).
    s->mat = dirt;
    c.SetPhMat(asphalt.get());
    EXPECT_EQ(c.phMatData(), s);
    c.SetPhMat(dirt.get());
    EXPECT_EQ(c.phMatData(), s);
    c.Reset();
    EXPECT_FALSE(c.isInContact());
    EXPECT_EQ(c.phMatData(), nullptr);
    EXPECT_THROW(
        {
            try {
                c.SetPhMatData(s);
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "Dont set phMatData directly");
                throw;
            }
        },
        std::logic_error);
}
