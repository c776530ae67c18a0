// What a HUD costs a frame on the GL backend: one pane (a camera over the whole 1280 x 720 screen
// looking at a lit ground with a few boxes) without UI, and the same frame with a screen canvas of
// 50 images (four icon textures) and 20 texts over it. The difference of the two is the HUD's cost.
// The software driver rasterises on threads of its own: see the three measures below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/core/App.h"
#include "platform/core/Engine.h"
#include "platform/mesh/MeshGen.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModule.h"

using namespace eng;

namespace {

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Notes the game thread's CPU clock in each phase of the frame: added before the facilities it
// marks where their work of a phase starts, added after them where it ends.
class PhaseClock : public EngineModule {
public:
    double at[kFramePhaseCount] = {};
    PhaseClock() {
        for (int p = 0; p < kFramePhaseCount; ++p) On(FramePhase(p), [this, p] { at[p] = ThreadCpuSeconds(); });
    }
};

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

SceneObject* Element(World& w, const char* name, Transform* parent, Vec2 pos, Vec2 size) {
    SceneObject* o = w.CreateObject(name, parent);
    ui::RectTransform* r = ui::RectTransform::Of(o);
    r->SetAnchors({0, 0}, {0, 0});
    r->SetPivot({0, 0});
    r->SetAnchoredPosition(pos);
    r->SetSizeDelta(size);
    return o;
}

void PaneFrame(benchmark::State& state, bool withHud, RenderBackend backend = RenderBackend::Gl) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EngineConfig cfg;
    cfg.headless = true;
    cfg.manualClock = true;
    Engine engine(cfg);
    RenderOptions o;
    o.backend = backend;
    o.width = 1280;
    o.height = 720;
    o.visibleWindow = false;
    RenderModule render(cfg, o);
    if (backend == RenderBackend::Gl && render.IsNull()) {
        state.SkipWithError("no GL context");
        return;
    }
    ui::UiModule uiModule(cfg);
    PhaseClock starts, ends;
    engine.AddModule(&starts);
    engine.AddModule(&render);
    engine.AddModule(&uiModule);
    engine.AddModule(&ends);
    World& w = engine.world();

    SceneObject* camObj = w.CreateObject("Pane Camera");
    camObj->transform()->SetPosition({0, 6, -14});
    camObj->transform()->LookAt(Vec3(0, 0, 0));
    camObj->AddComponent<Camera>()->clearFlags = CameraClearFlags::Skybox;
    Light* sun = w.CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->transform()->SetEulerAngles({50, 30, 0});
    auto ground = std::make_shared<Material>(Shader::Standard());
    ground->SetColor("_Main", Color(0.3f, 0.5f, 0.3f));
    SceneObject* g = w.CreateObject("Ground");
    g->AddComponent<MeshFilter>()->mesh = MeshGen::Box({60, 0.2f, 60});
    g->AddComponent<MeshRenderer>()->SetSharedMaterial(ground);
    auto box = MeshGen::Box({1, 1, 1});
    for (int i = 0; i < 20; ++i) {
        SceneObject* b = w.CreateObject("Box");
        b->transform()->SetPosition({float(i % 5) * 3 - 6, 0.6f, float(i / 5) * 3 - 4});
        b->AddComponent<MeshFilter>()->mesh = box;
        b->AddComponent<MeshRenderer>()->SetSharedMaterial(ground);
    }

    // The HUD: icons in rows along the top, texts down the left side.
    SceneObject* hud = w.CreateObject("Hud");
    hud->AddComponent<ui::Canvas>();
    std::shared_ptr<ui::Sprite> icons[4];
    for (int t = 0; t < 4; ++t) {
        auto tex = std::make_shared<Texture2D>(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                tex->SetPixel(x, y, Color(float(t) / 3, float(x) / 31, float(y) / 31, (x + y) % 7 ? 1.0f : 0.5f));
        tex->Apply();
        icons[t] = ui::Sprite::Create(tex);
    }
    for (int i = 0; i < 50; ++i) {
        SceneObject* e = Element(w, "Icon", hud->transform(), {float(300 + (i % 10) * 70), float(640 - (i / 10) * 70)}, {48, 48});
        auto* img = e->AddComponent<ui::Image>();
        img->sprite = icons[i % 4];
    }
    for (int i = 0; i < 20; ++i) {
        SceneObject* e = Element(w, "Label", hud->transform(), {20, float(680 - i * 32)}, {240, 28});
        auto* t = e->AddComponent<ui::Text>();
        t->text = "Lap " + std::to_string(i + 1) + "  1:2" + std::to_string(i % 10) + ".45  256 km/h";
        t->fontSize = 18;
    }
    hud->SetActive(withHud);

    for (int i = 0; i < 3; ++i) engine.Frame(1 / 60.0f);  // uploads and shader builds out of the measurement
    // Beside the mean the benchmark gives, the median of the frames' game-thread CPU: on a shared
    // machine a few frames that lose their core to others move the mean by more than a HUD costs.
    // The phases where the HUD's work lies, likewise as medians: the late update (the UI keeps
    // its lists), the cameras, and the overlay with the end of the frame (the UI pass, then the
    // picture's presentation, where the driver finishes the frame).
    std::vector<double> frameCpu, uiCpu, camerasCpu, overlayCpu;
    for (auto* v : {&frameCpu, &uiCpu, &camerasCpu, &overlayCpu}) v->reserve(4096);
    auto phase = [&](FramePhase p) { return ends.at[int(p)] - starts.at[int(p)]; };
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        engine.Frame(1 / 60.0f);
        frameCpu.push_back(ThreadCpuSeconds() - start);
        uiCpu.push_back(phase(FramePhase::LateUpdate));
        camerasCpu.push_back(phase(FramePhase::Render));
        overlayCpu.push_back(phase(FramePhase::Overlay) + phase(FramePhase::EndOfFrame));
    }
    state.counters["median_cpu_ms"] = Median(frameCpu) * 1e3;
    state.counters["late_update_ms"] = Median(uiCpu) * 1e3;
    state.counters["cameras_ms"] = Median(camerasCpu) * 1e3;
    state.counters["overlay_ms"] = Median(overlayCpu) * 1e3;
    state.counters["ui_lists"] = Render::Stats().uiLists;
    engine.RemoveModule(&ends);
    engine.RemoveModule(&uiModule);
    engine.RemoveModule(&render);
    engine.RemoveModule(&starts);
}

void BM_PaneFrame_NoUi(benchmark::State& s) { PaneFrame(s, false); }
void BM_PaneFrame_Hud50Images20Texts(benchmark::State& s) { PaneFrame(s, true); }
// The same frames on the null renderer: the difference is the UI's own work on the game thread
// (keeping the canvas's list up to date and handing it on), without the driver's.
void BM_NullPaneFrame_NoUi(benchmark::State& s) { PaneFrame(s, false, RenderBackend::Null); }
void BM_NullPaneFrame_Hud50Images20Texts(benchmark::State& s) { PaneFrame(s, true, RenderBackend::Null); }

}  // namespace

// The CPU column of these is the game thread's own time (building the lists and issuing the draws);
BENCHMARK(BM_PaneFrame_NoUi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PaneFrame_Hud50Images20Texts)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// these add the driver's worker threads, which rasterise;
BENCHMARK(BM_PaneFrame_NoUi)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_PaneFrame_Hud50Images20Texts)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
// these are the frame's wall time (noisy on a busy machine);
BENCHMARK(BM_PaneFrame_NoUi)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PaneFrame_Hud50Images20Texts)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// and these the UI's own share of the CPU column above.
BENCHMARK(BM_NullPaneFrame_NoUi)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NullPaneFrame_Hud50Images20Texts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
