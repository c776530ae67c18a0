// CPU time per frame to cull and submit 1,000 mesh renderers, on the null and the GL backends
// (GL: the calls are issued; the GPU's own time is not waited for). And a town of 10,000 still
// renderers seen from the street on the null backend, culled through the renderers' spatial index
// against the walk over every renderer, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/mesh/MeshGen.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Render.h"
#include "platform/render/RendererIndex.h"

using namespace eng;

namespace {

EngineConfig Headless() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.manualClock = true;
    return cfg;
}

RenderOptions SmallScreen(RenderBackend backend) {
    RenderOptions o;
    o.backend = backend;
    o.width = 320;
    o.height = 180;
    o.visibleWindow = false;
    return o;
}

void CullAndSubmit(benchmark::State& state, RenderBackend backend) {
    const EngineConfig cfg = Headless();
    Engine engine(cfg);
    // The null backend keeps its records, so it takes the same draw lists as GL does.
    RenderOptions o = SmallScreen(backend);
    o.keepRecords = true;
    RenderModule module(cfg, o);
    if (backend == RenderBackend::Gl && module.IsNull()) {
        state.SkipWithError("no GL context");
        return;
    }
    World& w = engine.world();
    SceneObject* camObj = w.CreateObject("Cam");
    camObj->transform()->SetPosition({0, 20, -40});
    camObj->transform()->LookAt(Vec3(0, 0, 0));
    camObj->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    Light* sun = w.CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->transform()->SetEulerAngles({50, 30, 0});
    auto mesh = MeshGen::Box({1, 1, 1});
    std::shared_ptr<Material> mats[4];
    for (int i = 0; i < 4; ++i) {
        mats[i] = std::make_shared<Material>(Shader::Standard());
        mats[i]->SetColor("_Main", Color(0.2f * i, 0.5f, 0.8f));
    }
    // 1,000 boxes on a grid, about two thirds of them in view.
    for (int i = 0; i < 1000; ++i) {
        SceneObject* o = w.CreateObject("Box");
        o->transform()->SetPosition({float(i % 40 - 20) * 2.5f, 0.5f, float(i / 40) * 2.5f - 20});
        o->AddComponent<MeshFilter>()->mesh = mesh;
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[i % 4]);
    }
    module.Render();  // uploads and shader builds out of the measurement
    for (auto _ : state) module.Render();
    state.counters["visible"] = Render::Stats().visible;
    state.counters["culled"] = Render::Stats().culled;
}

// 10,000 boxes of buildings and street furniture over 1.2 x 1.2 km (a third on a layer the camera
// draws to 240 m), the camera 2 m above a street looking along it, 800 m far plane.
void TownFrame(benchmark::State& state, bool indexed) {
    const EngineConfig cfg = Headless();
    Engine engine(cfg);
    RenderModule module(cfg, SmallScreen(RenderBackend::Null));
    World& w = engine.world();
    SceneObject* camObj = w.CreateObject("Cam");
    camObj->transform()->SetPosition({3, 2, -590});
    camObj->transform()->LookAt(Vec3(3, 2, 0));
    Camera* cam = camObj->AddComponent<Camera>();
    cam->farClipPlane = 800;
    cam->layerCullDistances.assign(9, 0);
    cam->layerCullDistances[8] = 240;
    Light* sun = w.CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->transform()->SetEulerAngles({50, 30, 0});
    auto building = MeshGen::Box({16, 15, 16});
    auto post = MeshGen::Box({0.2f, 5, 0.2f});
    auto mat = std::make_shared<Material>(Shader::Standard());
    for (int i = 0; i < 10000; ++i) {
        SceneObject* b = w.CreateObject("Thing");
        const float x = float(i % 100) * 12 - 600, z = float(i / 100) * 12 - 600;
        const bool small = i % 3 == 0;
        b->transform()->SetPosition({x + 6, small ? 2.5f : 7.5f, z + 6});
        if (small) b->SetLayer(8);
        b->AddComponent<MeshFilter>()->mesh = small ? post : building;
        b->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
    }
    RendererIndex::enabled = indexed;
    for (int i = 0; i < RendererIndex::kQuietFrames + 2; ++i) module.Render();  // the still ones settle in the grid
    for (auto _ : state) module.Render();
    RendererIndex::enabled = true;
    state.counters["visible"] = Render::Stats().visible;
    state.counters["in_grid"] = RendererIndex::Get().GridCount();
}

void BM_CullSubmit1000_Null(benchmark::State& s) { CullAndSubmit(s, RenderBackend::Null); }
void BM_Town10000_Scan(benchmark::State& s) { TownFrame(s, false); }
void BM_Town10000_Index(benchmark::State& s) { TownFrame(s, true); }
void BM_CullSubmit1000_Gl(benchmark::State& s) { CullAndSubmit(s, RenderBackend::Gl); }

}  // namespace

BENCHMARK(BM_CullSubmit1000_Null)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Town10000_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Town10000_Index)->Unit(benchmark::kMillisecond);
// The CPU column of the first is the submitting thread's own time (the fair measure of our cost);
// the second adds the driver's worker threads (llvmpipe rasterises on a pool of its own).
BENCHMARK(BM_CullSubmit1000_Gl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullSubmit1000_Gl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
