// The city: loading it into a fresh world; the position lookups over its traffic route through
// the block grid against walking every block; and the frame time from the player's start marker
// at 1280 x 720 on the GL driver, against the test track's in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_SpawnPos.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Settings.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Render.h"

using namespace eng;

namespace {

EngineConfig Headless() {
    EngineConfig cfg;
    cfg.headless = true;
    cfg.manualClock = true;
    return cfg;
}

// An engine with every facility (the renderer as given by QV_RENDER) and the scene root.
struct Game {
    std::unique_ptr<Engine> engine;
    Game() {
        Log::SetPrintLevel(LogLevel::Error);
        Layers::Load(App::ContentDir() + "/layers.xml");
        engine = std::make_unique<Engine>(Headless());
        engine->CreateRegisteredModules();
        engine->world().CreateObject("Quorvane")->AddComponent<Quorvane>();
    }
    World& w() { return engine->world(); }
};

void BM_LoadCity(benchmark::State& state) {
    setenv("QV_RENDER", "null", 1);
    size_t objects = 0;
    double loadMs = 0, firstFrameMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Game>();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        Content::LoadScene(g->w(), "City", 1);
        auto t1 = std::chrono::steady_clock::now();
        g->engine->Frame(1 / 60.0f);  // every start: the routes are adopted and initialised
        auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        objects = g->w().ObjectCount();
        loadMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        firstFrameMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        g.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["first_frame_ms"] = firstFrameMs / double(state.iterations());
}
BENCHMARK(BM_LoadCity)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000 mixed lookups at random places over the city: the block under a car, the nearest block
// ahead, the distance label, the nearest block, and the spawner's blocks within 60 m.
void TrafficLookups(benchmark::State& state, bool indexed) {
    setenv("QV_RENDER", "null", 1);
    Game g;
    Content::LoadScene(g.w(), "City", 1);
    g.engine->Frame(1 / 60.0f);
    SceneObject* o = g.w().Find("Traffic Network");
    RQ_AI_Trassa* route = o ? o->GetComponent<RQ_AI_Trassa>() : nullptr;
    if (!route || route->blocks->Count() == 0) {
        state.SkipWithError("no traffic route");
        return;
    }
    RQ_AI_TrassaBlocks& b = *route->blocks;
    b.indexed = indexed;
    std::mt19937 rnd(5);
    std::uniform_real_distribution<float> coord(-620, 620), angle(0, 6.2831853f);
    struct Q {
        Vec2 p, dir;
    };
    std::vector<Q> qs(1000);
    for (Q& q : qs) {
        q.p = {coord(rnd), coord(rnd)};
        const float a = angle(rnd);
        q.dir = {std::cos(a), std::sin(a)};
    }
    std::vector<RQ_AI_TrassaBlock*> near;
    for (auto _ : state) {
        for (size_t i = 0; i < qs.size(); ++i) {
            const Q& q = qs[i];
            int count;
            bool out;
            float d;
            switch (i % 5) {
                case 0: benchmark::DoNotOptimize(b.UnderBlock(true, q.p, q.dir, count, out)); break;
                case 1: benchmark::DoNotOptimize(b.NearByPerpendicular(q.p, q.dir, d)); break;
                case 2: benchmark::DoNotOptimize(b.GetDistByPos(q.p, true)); break;
                case 3: benchmark::DoNotOptimize(b.FindByPerpendicular(q.p, true)); break;
                default: b.GetNear(q.p, 60, near); benchmark::DoNotOptimize(near.data());
            }
        }
    }
    state.counters["blocks"] = b.Count();
    state.SetItemsProcessed(state.iterations() * int64_t(qs.size()));
}
void BM_TrafficLookups_Grid(benchmark::State& s) { TrafficLookups(s, true); }
void BM_TrafficLookups_Scan(benchmark::State& s) { TrafficLookups(s, false); }
BENCHMARK(BM_TrafficLookups_Grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficLookups_Scan)->Unit(benchmark::kMicrosecond);

// 300 frames on the GL driver at 1280 x 720, the player camera where its chase rig puts it (6 m
// behind and 2.5 m above the start, looking along it).
void Frames(benchmark::State& state, const char* scene, Vec3 start, float yaw) {
    setenv("QV_RENDER", "gl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Game g;
    if (Render::IsNull()) {
        state.SkipWithError("no GL context");
        return;
    }
    Content::LoadScene(g.w(), scene, 1);
    if (std::string(scene) == "City")
        for (const auto& r : RQ_SpawnPos::instances)
            if (r && r->type == RQ_SpawnPos::Type::Only_Player1) {
                start = r->transform()->position();
                yaw = r->transform()->eulerAngles().y;
            }
    // The players' camera as the split screen makes it (deferred as the settings start), with the
    // view-distance setting at its start value.
    QualitySettings::SetLodBias(2);
    SceneObject* cam = g.w().Clone(Content::Template(g.w(), "PlayerCamera"));
    cam->GetComponent<Camera>()->renderingPath = RQ_Settings::isDefferedRendering ? RenderingPath::Deferred : RenderingPath::Forward;
    cam->transform()->SetPositionAndRotation(start + Quat::Euler(0, yaw, 0) * Vec3(0, 2.5f, -6), Quat::Euler(8, yaw, 0));
    for (int i = 0; i < 5; ++i) g.engine->Frame(1 / 60.0f);  // uploads and shader builds first
    double cpu = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        for (int i = 0; i < 300; ++i) g.engine->Frame(1 / 60.0f);
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    // Frames per second of wall time, and per second of the whole process's processor time (the
    // GL driver's own threads included): the second moves less with other loads on the machine.
    state.counters["fps"] = benchmark::Counter(300.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fps_cpu"] = 300.0 * double(state.iterations()) / cpu;
    state.counters["visible"] = Render::Stats().visible;
    state.counters["draws"] = Render::Stats().draws;
}
void BM_Frames300_TestTrack(benchmark::State& s) { Frames(s, "TestTrack", {0, 0, 0}, 0); }
void BM_Frames300_City(benchmark::State& s) { Frames(s, "City", {}, 0); }
BENCHMARK(BM_Frames300_TestTrack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Frames300_City)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
