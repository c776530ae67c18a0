// Pickups, ammunition boxes and the armour shell: what is taken and what stays, the hide and fade
// cycle, the armour's fades and restart, and boxes that only go away when they fed a weapon.
#include <gtest/gtest.h>

#include "characters/RQ_BonusBox.h"
#include "characters/RQ_WeaponeGun1.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "tests/characters/WeaponsSupport.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarControl.h"

using namespace weapons_test;
using Bonus = RQ_Bonus::BonusType;

namespace {

struct Pickups {
    WeaponsWorld w;
    RQ_CarControl* car = nullptr;

    Pickups() {
        // A car body resting on the ground, without wheels: the pickups only need its control.
        SceneObject* o = w.Box("Car", {0, 0.5f, -20}, {1.8f, 1, 4}, "Car", 1200);
        car = o->AddComponent<RQ_CarControl>();
        SceneObject* shell = w.W().CreateObject("Bron", o->transform());
        shell->AddComponent<eng::MeshFilter>();
        shell->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>());
        shell->AddComponent<RQ_CarBron>();
        w.Step(10);
    }
    // A pickup in play (its weapon zone opened) 1 m above the road at z.
    RQ_Bonus* Pickup(Bonus type, float z) {
        SceneObject* o = w.W().CreateObject("Pickup");
        o->transform()->SetPosition({0, 1, z});
        auto* c = o->AddComponent<eng::BoxCollider>();
        c->SetSize({2, 2, 2});
        c->SetTrigger(true);
        o->AddComponent<eng::MeshFilter>();
        o->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>());
        o->AddComponent<eng::Light>()->range = 6;
        auto* b = o->AddComponent<RQ_Bonus>();
        b->type = type;
        b->TakeParticles = w.impact->GetComponent<eng::ParticleSystem>();
        b->wasOpened = true;
        b->start_show_time = w.Now();
        return b;
    }
    bool Available(RQ_Bonus* b) const { return b->useCollider->enabled(); }
    // Drives the car at 15 m/s from z = from to z = to (through z = 0 by default) in the lane at
    // x and stops it.
    void DriveThrough(float from = -10, float to = 10, float x = 0) {
        eng::Body* body = car->body.get();
        body->MovePosition({x, 0.5f, from});
        for (int i = 0; i < 300; ++i) {
            body->SetVelocity({0, body->velocity().y, 15});
            w.Step();
            if (body->position().z > to) break;
        }
        body->SetVelocity({});
        w.Step();
    }
};

}  // namespace

TEST(RQ_Bonus, AHiddenPickupFadesInAndThenSpins) {
    Pickups p;
    RQ_Bonus* b = p.Pickup(Bonus::BonusKey, 0);
    EXPECT_FALSE(p.Available(b));
    EXPECT_FALSE(b->meshRenderer->enabled());
    EXPECT_EQ(RQ_Bonus::bonuses.back().get(), b);
    p.w.Step(24);  // 400 ms
    EXPECT_NEAR(b->mat->color().a, 0.5f, 0.03f);
    EXPECT_NEAR(b->useLight->range, 3, 0.2f);
    EXPECT_TRUE(b->meshRenderer->enabled());
    EXPECT_FALSE(p.Available(b));
    p.w.Step(25);
    EXPECT_TRUE(p.Available(b));
    EXPECT_EQ(b->mat->color().a, 1);

    SceneObject* o = p.w.W().CreateObject("Spinner");
    auto* spin = o->AddComponent<RQ_Bonus>();
    spin->rotateSpeed = 3;
    spin->rot = Quat::AngleAxis(3, Vec3::Forward());
    p.w.Step(30);
    EXPECT_NEAR(Vec3::Angle(o->transform()->right(), Vec3::Right()), 90, 0.1f) << "3 degrees a step about z";
}

TEST(RQ_Bonus, ATakenPickupIsGoneFor3000MsAndFadesBackIn) {
    Pickups p;
    p.car->SetLive(50);
    RQ_Bonus* b = p.Pickup(Bonus::BonusKey, 0);
    p.w.Step(60);
    ASSERT_TRUE(p.Available(b));
    p.DriveThrough();
    EXPECT_EQ(p.car->live(), 80);
    ASSERT_FALSE(p.Available(b));
    const float taken = b->time_hide;
    EXPECT_GT(taken, 0);
    EXPECT_EQ(b->start_show_time, 0);
    // Faded out within 150 ms, hidden until 3000 ms, faded in by 3800 ms.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 400; ++i) {
            p.w.Step();
            const float t = p.w.Now() - taken;
            if (t > 160 && t < 3000 && (b->meshRenderer->enabled() || p.Available(b))) return false;
            if (p.Available(b)) return t > 3780 && t < 3840;
        }
        return false;
    }());
    EXPECT_EQ(b->mat->color().a, 1);
}

TEST(RQ_Bonus, WhatCannotBeUsedStaysInPlace) {
    struct Case {
        Bonus type;
        const char* why;
    };
    for (Case c : {Case{Bonus::BonusBullet, "no machine gun"}, Case{Bonus::BonusKey, "health already full"},
                   Case{Bonus::BonusAzot, "no nitro"}}) {
        Pickups p;
        p.car->SetLive(100);
        RQ_Bonus* b = p.Pickup(c.type, 0);
        p.w.Step(60);
        p.DriveThrough();
        EXPECT_TRUE(p.Available(b)) << c.why;
        EXPECT_EQ(b->time_hide, 0) << c.why;
    }
    // A full machine gun leaves a bullet pickup too; a gun with room takes one quarter belt.
    Pickups p;
    auto* gun = p.w.Arm<RQ_WeaponeGun1>(p.car, "Gun");
    gun->FillStep();
    RQ_Bonus* b = p.Pickup(Bonus::BonusBullet, 0);
    p.w.Step(60);
    p.DriveThrough();
    EXPECT_TRUE(p.Available(b)) << "full";
    gun->SetItemCount(10);
    p.DriveThrough();
    EXPECT_FALSE(p.Available(b));
    EXPECT_EQ(gun->itemCount(), 17);
}

TEST(RQ_CarBron, TheShellFadesInAndOutOver4000MsAndATakeRestartsIt) {
    Pickups p;
    RQ_CarBron* shell = p.car->bron.get();
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->GetUse());
    EXPECT_FALSE(shell->mesh->enabled());
    EXPECT_TRUE(p.car->GetCanKill());
    p.Pickup(Bonus::BonusBron, 0);
    RQ_Bonus* second = p.Pickup(Bonus::BonusBron, 40);
    p.w.Step(60);
    p.DriveThrough(-6, -2.5f);  // stops just after taking it
    ASSERT_TRUE(shell->GetUse());
    EXPECT_FALSE(p.car->GetCanKill()) << "the armour keeps the car alive";
    const float on = shell->time_create;
    auto alphaAt = [&](float since, float ms) {
        while (p.w.Now() - since < ms) p.w.Step();
        return shell->mat->color().r;
    };
    EXPECT_NEAR(alphaAt(on, 300), 0.5f, 0.03f);
    EXPECT_NEAR(alphaAt(on, 2000), 1, 0.03f);
    // Taken again while on: 4000 ms from then.
    p.DriveThrough(34, 37.5f);
    ASSERT_FALSE(p.Available(second));
    const float again = shell->time_create;
    EXPECT_GT(again, on + 2000);
    EXPECT_NEAR(alphaAt(again, 300), 0.5f, 0.03f) << "it fades in anew";
    alphaAt(on, 4100);
    EXPECT_TRUE(shell->GetUse()) << "past the first 4000 ms";
    EXPECT_NEAR(alphaAt(again, 3700), 0.5f, 0.03f);
    alphaAt(again, 4020);
    EXPECT_FALSE(shell->GetUse());
    EXPECT_FALSE(shell->mesh->enabled());
    EXPECT_TRUE(p.car->GetCanKill());
}

TEST(RQ_BonusBox, ABulletBoxFillsTheGunAndOnlyAFedWeaponPutsABoxAway) {
    Pickups p;
    auto* gun = p.w.Arm<RQ_WeaponeGun1>(p.car, "Gun");
    gun->SetItemCount(2);
    SceneObject* tmpl = p.w.W().CreateTemplate("Box");
    tmpl->AddComponent<eng::BoxCollider>()->SetSize({0.6f, 0.6f, 0.6f});
    tmpl->AddComponent<eng::Body>()->SetMass(10);
    auto* proto = tmpl->AddComponent<RQ_BonusBox>();
    proto->type = Bonus::BonusBullet;
    proto->Particle = p.w.impact->GetComponent<eng::ParticleSystem>();
    p.w.W().FinishBuild(tmpl);
    RQ_CachObj* pool = RQ_CachObj::me();
    SceneObject* box = pool->Get({0, 0.3f, 0}, Quat::Identity(), tmpl);
    box->GetComponent<RQ_BonusBox>()->cachItem = pool->ItemOf(box);
    // Two boxes the pool did not make: one of a kind the car does not carry, one more bullet box.
    SceneObject* mine = p.w.W().Clone(tmpl, nullptr);
    mine->transform()->SetPosition({0, 0.3f, 4});
    mine->GetComponent<RQ_BonusBox>()->type = Bonus::BonusMine;
    SceneObject* loose = p.w.W().Clone(tmpl, nullptr);
    loose->transform()->SetPosition({5, 0.3f, 0});
    p.w.Step(60);
    EXPECT_TRUE(box->activeSelf()) << "lying on the ground";
    EXPECT_TRUE(mine->activeSelf());

    p.DriveThrough();
    EXPECT_EQ(gun->itemCount(), 30) << "15 single quarter belts fill it";
    EXPECT_FALSE(box->activeSelf()) << "back in the pool";
    EXPECT_FALSE(pool->ItemOf(box)->isUsed);
    EXPECT_TRUE(mine->activeSelf()) << "nothing fed: it stays";
    EXPECT_EQ(pool->ItemOf(mine), nullptr);
    // A full gun still takes the box: the pool adopts it and puts it away.
    p.DriveThrough(-10, 3, 5);
    EXPECT_FALSE(loose->activeSelf());
    ASSERT_NE(pool->ItemOf(loose), nullptr);
    EXPECT_FALSE(pool->ItemOf(loose)->isUsed);
}
