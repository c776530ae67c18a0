// Objects coming and going in a big world: pools and spawners destroy and create every frame, and
// that must cost what the objects themselves hold, not what the world holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/World.h"

namespace {

class Ticker : public eng::Component {
public:
    float t = 0;
    void OnUpdate() override { t += 1.0f; }
};
QV_COMPONENT(Ticker);

class Passive : public eng::Component {};
QV_COMPONENT(Passive);

// Like a city's objects: all hold a component, one in ten ticks.
eng::SceneObject* Make(eng::World& w, int i) {
    eng::SceneObject* o = w.CreateObject("Item");
    o->AddComponent<Passive>();
    if (i % 10 == 0) o->AddComponent<Ticker>();
    return o;
}

// One frame of a world of range(0) objects in which range(1) objects are destroyed and as many
// created, the oldest first (range(2) 0, as a pool recycles) or at places spread over the world
// (range(2) 1). With range(1) 0 it is the quiet frame to compare with.
void BM_FrameWithChurn(benchmark::State& state) {
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.manualClock = true;
    eng::Engine engine(cfg);
    eng::World& w = engine.world();
    const int n = int(state.range(0));
    const int churn = int(state.range(1));
    std::vector<eng::Ref<eng::SceneObject>> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) items.push_back(Make(w, i));
    engine.Frame(1 / 60.0f);
    uint32_t seed = 12345;
    size_t next = 0;
    const bool spread = state.range(2) != 0;
    double makeSeconds = 0, worstSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < churn; ++k) {
            seed = seed * 1664525u + 1013904223u;
            size_t i = spread ? (seed >> 8) % size_t(n) : next++ % size_t(n);
            w.Destroy(items[i].get());
            items[i] = Make(w, int(i));
        }
        makeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        engine.Frame(1 / 60.0f);
        worstSeconds = std::max(worstSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["objects"] = double(w.ObjectCount());
    // Time of the destroy and create calls themselves; the rest of the frame time is the frame,
    // whose end frees what was destroyed.
    state.counters["calls_us"] = 1e6 * makeSeconds / double(state.iterations());
    // The slowest frame: work done now and then for many frames at once shows here as a hitch.
    state.counters["worst_us"] = 1e6 * worstSeconds;
}
BENCHMARK(BM_FrameWithChurn)
    ->Args({20000, 0, 0})
    ->Args({20000, 200, 0})
    ->Args({20000, 200, 1})
    ->Args({2000, 200, 1})
    ->Args({20000, 5000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
