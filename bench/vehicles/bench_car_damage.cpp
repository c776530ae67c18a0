// Car damage costs on the full saloon.
//   BM_HardHitWorstFrame: one hard hit (a 4800 strength contact at the front: listeners, hinges,
//     lamps, panes, the dent's start) and the frames the dent then needs; the iteration time is
//     the worst single frame of that, the counters say how many frames and vertices it took.
//   BM_TwentyCarsInView: one engine frame (physics, cars, GL drawing) with 20 saloons in view,
//     intact and then dented; the difference is what the damage adds per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PhysicsBench.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Render.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarDamage.h"

using namespace eng;
using Steady = std::chrono::steady_clock;

namespace {

// A contact of the car with a static wall ahead: strength 0.2 x mass x speed.
Collision FrontHit(RQ_CarControl* car, float speed) {
    Collision c;
    Collider* hull = car->object()->GetComponent<BoxCollider>();
    c.thisCollider = hull;
    c.thisBody = car->body.get();
    c.relativeVelocity = {0, 0, speed};
    ContactPoint cp;
    cp.point = car->transform()->TransformPoint({0.5f, 0.45f, 2.15f});
    cp.normal = car->transform()->TransformDirection({0, 0, -1});
    cp.thisCollider = hull;
    c.contacts = {cp};
    return c;
}

void BM_HardHitWorstFrame(benchmark::State& state) {
    bench::PhysicsBench pb(100, 4);
    Log::SetPrintLevel(LogLevel::Error);
    World& w = pb.world();
    SceneObject* car = w.Clone(Content::Template(w, "Saloon"), Vec3(0, 0.4f, 0), Quat());
    auto* control = car->GetComponent<RQ_CarControl>();
    auto* hub = car->GetComponent<RQ_CarDamage>();
    pb.engine->Frame(1.0f / 60);
    const Collision hit = FrontHit(control, 20);
    int frames = 0, vertices = 0;
    for (auto _ : state) {
        control->FixIt();  // every part whole again, out of the measurement
        hub->damage_meshs->lastTimeDiformation = -1e9f;
        auto t0 = Steady::now();
        hub->NewCollision(hit);
        size_t queued = 0;
        for (auto* g : hub->damage_meshs->needUpdate) queued += g->verts.size();
        hub->damage_meshs->Update();
        double worst = std::chrono::duration<double>(Steady::now() - t0).count();
        frames = 1;
        while (!hub->damage_meshs->needUpdate.empty()) {
            auto t = Steady::now();
            hub->damage_meshs->Update();
            worst = std::max(worst, std::chrono::duration<double>(Steady::now() - t).count());
            ++frames;
        }
        vertices = int(queued);
        state.SetIterationTime(worst);
    }
    state.counters["frames"] = frames;
    state.counters["vertices"] = vertices;
}

void BM_TwentyCarsInView(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const bool damaged = state.range(0) != 0;
    bench::PhysicsBench pb(200, 8);
    Log::SetPrintLevel(LogLevel::Error);
    RenderOptions o;
    o.width = 640;
    o.height = 360;
    o.visibleWindow = false;
    RenderModule render(pb.engine->config(), o);
    pb.engine->AddModule(&render);
    struct Remove {
        bench::PhysicsBench& pb;
        RenderModule& r;
        ~Remove() {
            pb.world().Clear();
            pb.engine->RemoveModule(&r);
        }
    } remove{pb, render};
    World& w = pb.world();
    SceneObject* cam = w.CreateObject("Camera");
    cam->transform()->SetPosition({0, 14, -22});
    cam->transform()->LookAt(Vec3(0, 0, 8));
    cam->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    auto* sun = w.CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->transform()->SetEulerAngles({50, 30, 0});
    SceneObject* tmpl = Content::Template(w, "Saloon");
    std::vector<RQ_CarControl*> cars;
    for (int i = 0; i < 20; ++i) {
        SceneObject* c = w.Clone(tmpl, Vec3(float(i % 5 - 2) * 4.5f, 0.4f, float(i / 5) * 7), Quat());
        cars.push_back(c->GetComponent<RQ_CarControl>());
    }
    for (int i = 0; i < 120; ++i) pb.engine->Frame(1.0f / 60);  // settle
    if (damaged) {
        for (RQ_CarControl* c : cars) {
            auto* hub = c->object()->GetComponent<RQ_CarDamage>();
            hub->Roket(c->transform()->TransformPoint({0.4f, 0.5f, 2.1f}), {0, 0, -1});
            hub->Mine(c->transform()->TransformPoint({-0.5f, 0.2f, -1.5f}));
        }
        for (int i = 0; i < 200; ++i) pb.engine->Frame(1.0f / 60);  // the dents run out
    }
    for (auto _ : state) pb.engine->Frame(1.0f / 60);
    state.counters["draws"] = Render::Stats().draws;
}

}  // namespace

BENCHMARK(BM_HardHitWorstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentyCarsInView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
