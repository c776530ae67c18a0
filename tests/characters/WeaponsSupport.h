#pragma once
// A small world for weapon tests: every facility, the scene root (it latches the game clock), the
// parent of spawned projectiles, a flat static ground, projectile templates built in code and
// owners without bodies (test controls) or with one (a box body carrying a car controller's
// base).
#include <gtest/gtest.h>

#include <string>

#include "characters/RQ_Weapone.h"
#include "characters/RQ_WeaponMine.h"
#include "characters/RQ_WeaponRoket.h"
#include "characters/RQ_WeaponeBullet.h"
#include "frame/Quorvane.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/App.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "players/RQ_Control.h"
#include "support/TestControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_Created.h"

namespace weapons_test {

using eng::Quat;
using eng::SceneObject;
using eng::Vec3;

// A weapon whose fill size a test chooses and whose shots spend items.
class CountingWeapone : public RQ_Weapone {
public:
    int fill = 10;
    int max = 10;
    int fired = 0;
    static void Describe(eng::Fields& f) {
        RQ_Weapone::Describe(f);
        f.Add("fill", &CountingWeapone::fill);
        f.Add("max", &CountingWeapone::max);
    }
    int FillStepCount() override { return fill; }
    int GetMaxCount() override { return max; }
    void Fire() override {
        ++fired;
        MinusOneItem();
    }
};

// Records every hit it is told about.
class HitRecorder : public RQ_ImpactHandler {
public:
    int hits = 0;
    Data last;
    void Impact(Data& d) override {
        ++hits;
        last = d;
    }
};

struct WeaponsWorld {
    eng::test::TestWorld tw{true};
    Quorvane* root = nullptr;
    RQ_Created* created = nullptr;
    SceneObject* impact = nullptr;  // effect template of every projectile

    explicit WeaponsWorld(bool ground = true) {
        // Registries of an earlier world in the same run hold only dead handles.
        RQ_WeaponeBullet::bullets.clear();
        RQ_WeaponRoket::Rokets.clear();
        RQ_WeaponMine::mines.clear();
        RQ_Bonus::bonuses.clear();
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        root = W().CreateObject("Quorvane")->AddComponent<Quorvane>();
        SceneObject* c = W().CreateObject("Created");
        SceneObject* items = W().CreateObject("WeaponeItems", c->transform());
        created = c->AddComponent<RQ_Created>();
        created->WeaponeItems = items->transform();
        impact = Effect("Impact");
        if (ground) Box("Ground", {0, -0.5f, 0}, {400, 1, 1000}, "Static");
        Step(1);
    }

    eng::World& W() { return tw.world(); }
    void Step(int n = 1) { tw.Step(n); }
    float Now() const { return RQ_Zelqa_Time::GameThisFrame; }

    // A static (or, with mass, dynamic) box.
    SceneObject* Box(const std::string& name, Vec3 pos, Vec3 size, const char* layer = "Default", float mass = 0) {
        SceneObject* o = W().CreateObject(name);
        o->SetLayer(eng::Layers::NameToLayer(layer));
        o->transform()->SetPosition(pos);
        o->AddComponent<eng::BoxCollider>()->SetSize(size);
        if (mass > 0) {
            auto* b = o->AddComponent<eng::Body>();
            b->SetMass(mass);
        }
        return o;
    }

    // A one-shot effect template.
    SceneObject* Effect(const std::string& name) { return EffectIn(W(), name); }
    static SceneObject* EffectIn(eng::World& w, const std::string& name) {
        SceneObject* t = w.CreateTemplate(name);
        auto* ps = t->AddComponent<eng::ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->duration = 0.05f;
        ps->startLifetime = 0.05f;
        w.FinishBuild(t);
        return t;
    }

    eng::test::TestControl* Owner(const std::string& name, Vec3 pos = {}) {
        SceneObject* o = W().CreateObject(name);
        o->transform()->SetPosition(pos);
        auto* c = o->AddComponent<eng::test::TestControl>();
        c->body_pos = pos;
        return c;
    }

    // A weapon on a child object of the owner, handed over with Init.
    template <class T>
    T* Arm(RQ_Control* owner, const std::string& name) {
        SceneObject* o = W().CreateObject(name, owner->transform());
        T* w = o->AddComponent<T>();
        w->Init();
        return w;
    }

    void BulletTemplate() {
        SceneObject* t = W().CreateTemplate("Bullet");
        t->AddComponent<eng::MeshFilter>();
        t->AddComponent<eng::MeshRenderer>();
        t->AddComponent<RQ_WeaponeBullet>()->ImpactParticle = impact->GetComponent<eng::ParticleSystem>();
        W().FinishBuild(t);
        root->weapones.bullets.push_back(t);
    }
    void RocketTemplate() {
        SceneObject* t = W().CreateTemplate("Rocket");
        t->AddComponent<eng::MeshFilter>();
        t->AddComponent<eng::MeshRenderer>();
        auto* r = t->AddComponent<RQ_WeaponRoket>();
        r->ImpactParticle = impact->GetComponent<eng::ParticleSystem>();
        W().FinishBuild(t);
        root->weapones.rockets.push_back(t);
    }
    void MineTemplate(const std::string& name = "Mine") {
        SceneObject* t = W().CreateTemplate(name);
        auto* trigger = t->AddComponent<eng::BoxCollider>();
        trigger->SetSize({2, 1, 2});
        trigger->SetTrigger(true);
        SceneObject* disc = W().NewObject("Disc", t->transform(), true);
        disc->AddComponent<eng::MeshFilter>();
        disc->AddComponent<eng::MeshRenderer>();
        t->AddComponent<RQ_WeaponMine>()->bumParticle = impact->GetComponent<eng::ParticleSystem>();
        W().FinishBuild(t);
        root->weapones.mines.push_back(t);
    }
};

}  // namespace weapons_test
