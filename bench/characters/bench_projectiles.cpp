// The cost of projectiles in flight, per 60 Hz physics step.
//   BM_StepBaseline: one headless engine frame (one physics step) of the world without projectiles.
//   BM_StepInFlight: the same frame with 200 machine-gun bullets and 20 homing rockets in flight
//     (each casting its ray every step, the rockets steering at a moving target); finished ones
//     are relaunched outside the measurement so the numbers stay at 200 and 20.
// The difference of the two is what the projectiles cost per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "characters/RQ_WeaponRoket.h"
#include "characters/RQ_WeaponeBullet.h"
#include "frame/Quorvane.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_Created.h"

using namespace eng;

namespace {

constexpr int kBullets = 200;
constexpr int kRockets = 20;

struct ProjectileWorld {
    std::unique_ptr<Engine> engine;
    RQ_Control* shooter = nullptr;
    RQ_Control* target = nullptr;
    int frame = 0;

    ProjectileWorld() {
        Prefs::OpenTemporary();
        Log::SetPrintLevel(LogLevel::Error);
        Layers::Load(std::string(QV_SOURCE_DIR) + "/content/layers.xml");
        EngineConfig c;
        c.headless = true;
        c.manualClock = true;
        engine = std::make_unique<Engine>(c);
        engine->CreateRegisteredModules();
        World& w = engine->world();
        auto* root = w.CreateObject("Quorvane")->AddComponent<Quorvane>();
        SceneObject* created = w.CreateObject("Created");
        created->AddComponent<RQ_Created>()->WeaponeItems = w.CreateObject("WeaponeItems", created->transform())->transform();

        SceneObject* fx = w.CreateTemplate("Impact");
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        w.FinishBuild(fx);
        SceneObject* bullet = w.CreateTemplate("Bullet");
        bullet->AddComponent<MeshFilter>();
        bullet->AddComponent<MeshRenderer>();
        bullet->AddComponent<RQ_WeaponeBullet>()->ImpactParticle = ps;
        w.FinishBuild(bullet);
        root->weapones.bullets.push_back(bullet);
        SceneObject* rocket = w.CreateTemplate("Rocket");
        rocket->AddComponent<MeshFilter>();
        rocket->AddComponent<MeshRenderer>();
        rocket->AddComponent<RQ_WeaponRoket>()->ImpactParticle = ps;
        w.FinishBuild(rocket);
        root->weapones.rockets.push_back(rocket);

        SceneObject* ground = w.CreateObject("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({400, 1, 1000});
        // Scattered crates the rays have to pass.
        for (int i = 0; i < 40; ++i) {
            SceneObject* b = w.CreateObject("Crate");
            b->transform()->SetPosition({float(i % 8) * 12 - 42, 0.5f, float(i / 8) * 25 + 30});
            b->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        }
        shooter = w.CreateObject("Shooter")->AddComponent<RQ_Control>();
        shooter->transform()->SetPosition({0, 1, 0});
        shooter->body_pos = {0, 1, 0};
        // A target far ahead, moving across: bullets lead it, rockets turn toward it. It has no
        // body, so the projectiles fly their whole way.
        target = w.CreateObject("Target")->AddComponent<RQ_Control>();
        target->body_pos = {0, 1, 600};
        target->body_linearW = {8, 0, 0};
        shooter->to_fire = target;
        engine->Frame(1.0f / 60);
    }
    ~ProjectileWorld() {
        engine->world().Clear();
        engine.reset();
        Prefs::Close();
    }

    // Relaunches finished projectiles until 200 bullets and 20 rockets fly, from spread points.
    void Refill() {
        int bullets = 0, rockets = 0;
        for (const auto& b : RQ_WeaponeBullet::bullets) bullets += b && !b->is_complite ? 1 : 0;
        for (const auto& r : RQ_WeaponRoket::Rokets) rockets += r && !r->is_complite ? 1 : 0;
        for (int i = bullets; i < kBullets; ++i)
            RQ_WeaponeBullet::Create(shooter, {float(i % 20) - 10, 1 + float(i % 3) * 0.5f, 0});
        for (int i = rockets; i < kRockets; ++i)
            RQ_WeaponRoket::Create(shooter, {float(i) - 10, 1.5f, 0}, Quat(), 0.5f);
    }

    void Step() {
        target->body_pos = {std::fmod(float(++frame) * 0.13f, 40.0f) - 20, 1, 600};
        engine->Frame(1.0f / 60);
    }
};

void BM_StepBaseline(benchmark::State& state) {
    ProjectileWorld pw;
    for (auto _ : state) pw.Step();
}

void BM_StepInFlight(benchmark::State& state) {
    ProjectileWorld pw;
    for (auto _ : state) {
        state.PauseTiming();
        pw.Refill();
        state.ResumeTiming();
        pw.Step();
    }
    int bullets = 0, rockets = 0;
    for (const auto& b : RQ_WeaponeBullet::bullets) bullets += b && !b->is_complite ? 1 : 0;
    for (const auto& r : RQ_WeaponRoket::Rokets) rockets += r && !r->is_complite ? 1 : 0;
    state.counters["bullets"] = bullets;
    state.counters["rockets"] = rockets;
}

}  // namespace

BENCHMARK(BM_StepBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepInFlight)->Unit(benchmark::kMillisecond);
