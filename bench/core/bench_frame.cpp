// One frame of the engine loop with many ticking components, and the allocations it makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/Engine.h"
#include "platform/core/World.h"

namespace {
// Replaces the program's global operator new with one that counts, then reads the count on both
// sides of the measured loop to report allocations per engine frame. Building the world and
// running the first frame come before the first reading, so their allocations stay out of the
// difference.
std::atomic<long> g_allocs{0};
}

// Counts every allocation; the frame loop should make none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like running out of memory here, so a zero size
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class Spinner : public eng::Component {
public:
    float angle = 0;
    void OnUpdate() override { angle += 1.0f; }
};
QV_COMPONENT(Spinner);

void BM_FrameWithUpdaters(benchmark::State& state) {
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.manualClock = true;
    eng::Engine engine(cfg);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) engine.world().CreateObject("S")->AddComponent<Spinner>();
    engine.Frame(1 / 60.0f);  // runs the starts
    long before = g_allocs.load();
    long frames = 0;
    for (auto _ : state) {
        engine.Frame(1 / 60.0f);
        ++frames;
    }
    // The guard avoids dividing by zero when the loop never ran; 5 allocations over 1000 frames
    // give 0.005.
    state.counters["allocs_per_frame"] = double(g_allocs.load() - before) / double(frames ? frames : 1);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithUpdaters)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
