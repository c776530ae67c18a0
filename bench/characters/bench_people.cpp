// What people on foot cost a frame: 30 people of the game's person template walking to and fro on
// the flat test ground (their physics step with the ground ray, the world step of their bodies,
// their animation and its bone matrices, their per-frame updates), beside one car of the game
// driving in a circle on the same ground. Each benchmark first times frames of the same scene with
// its actors inactive (the baseline, same run, same world); its counters are the frame with the
// actors, that baseline, and the difference: what the actors add to a frame, whole and without the
// render phase (the renderer is the null one, but its culling and bone bounds still cost). Times
// are the
// process's CPU time (run it pinned to one core, e.g. taskset -c 3), so that other work on a
// shared machine does not count.
// Target: the 30 people's physics step, ground ray and animation cost at most 0.5 ms a frame on
// one core (added_without_render_ms).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "characters/RQ_PlayerControl.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"

namespace {

using namespace eng;
// Seconds of CPU time the process has used.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr float kDt = 1.0f / 60.0f;
constexpr int kPeople = 30;

// Times the render phase of each frame: added before the other modules, so its work runs first in
// the render phase and first in the phase after it.
class RenderStopwatch : public EngineModule {
public:
    RenderStopwatch() {
        On(FramePhase::Render, [this] { start_ = CpuSeconds(); });
        On(FramePhase::Overlay, [this] { total += CpuSeconds() - start_; });
    }
    double total = 0;

private:
    double start_ = 0;
};

// The main scene and the flat test ground, on the null renderer, with a camera over the people's
// ground so that none of them is culled from animation.
class Ground {
public:
    Ground() {
        Prefs::OpenTemporary();
        EngineConfig cfg;
        cfg.headless = true;
        cfg.manualClock = true;
        cfg.render = "null";
        engine_ = std::make_unique<Engine>(cfg);
        engine_->AddModule(&render);
        engine_->CreateRegisteredModules();
        Layers::Load(App::ContentDir() + "/layers.xml");
        Content::LoadScene(world(), "Main", 0);
        Content::LoadScene(world(), "TestGround", 1);
        SceneObject* cam = world().CreateObject("Crowd Camera");
        cam->transform()->SetPosition({0, 14, -40});
        cam->transform()->LookAt(Vec3{0, 0, 0});
        cam->AddComponent<Camera>();
        Frames(10);
    }
    ~Ground() {
        world().Clear();
        engine_->RemoveModule(&render);
        engine_.reset();
        Prefs::Close();
        Layers::Reset();
    }
    World& world() { return engine_->world(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame(kDt);
    }
    struct Times {
        double frame = 0, render = 0;  // mean seconds a frame
    };
    Times TimeFrames(int n) {
        const double t0 = CpuSeconds(), r0 = render.total;
        Frames(n);
        return {(CpuSeconds() - t0) / n, (render.total - r0) / n};
    }
    // Runs the benchmark loop over frames; between frames (untimed) `between` runs.
    template <class F>
    void Run(benchmark::State& state, Times baseline, F between) {
        double total = 0;
        const double r0 = render.total;
        int64_t frames = 0;
        for (auto _ : state) {
            const double t0 = CpuSeconds();
            engine_->Frame(kDt);
            const double s = CpuSeconds() - t0;
            state.SetIterationTime(s);
            total += s;
            ++frames;
            between();
        }
        const double frame = total / double(frames);
        const double drawing = (render.total - r0) / double(frames);
        state.counters["frame_ms"] = frame * 1e3;
        state.counters["baseline_ms"] = baseline.frame * 1e3;
        state.counters["added_ms"] = (frame - baseline.frame) * 1e3;
        state.counters["added_without_render_ms"] = ((frame - drawing) - (baseline.frame - baseline.render)) * 1e3;
    }

    RenderStopwatch render;

private:
    std::unique_ptr<Engine> engine_;
};

// 30 people in three rows, each walking between two points 16 m apart.
struct Walkers {
    std::vector<RQ_PlayerControl*> people;
    std::vector<Vec3> from, to;

    explicit Walkers(Ground& g) {
        SceneObject* t = Content::Template(g.world(), "Person");
        for (int i = 0; i < kPeople; ++i) {
            const Vec3 a{float(i % 10) * 2.5f - 11.0f, 0, float(i / 10) * 4.0f - 8.0f};
            SceneObject* o = g.world().Clone(t, a, Quat::Identity());
            o->SetActive(false);
            people.push_back(o->GetComponent<RQ_PlayerControl>());
            from.push_back(a);
            to.push_back(a + Vec3{0, 0, 16});
        }
    }
    void SetActive(bool on) {
        for (RQ_PlayerControl* p : people) p->object()->SetActive(on);
    }
    void Go() {
        for (size_t i = 0; i < people.size(); ++i) people[i]->SetMoveToPoint(true, to[i], 0);
    }
    // Turns round whoever has arrived.
    void TurnRound() {
        for (size_t i = 0; i < people.size(); ++i) {
            const Vec3 p = people[i]->transform()->position();
            if (Vec3(to[i].x - p.x, 0, to[i].z - p.z).Magnitude() < 1.0f) {
                std::swap(from[i], to[i]);
                people[i]->SetMoveToPoint(true, to[i], 0);
            }
        }
    }
    // How many are on their feet near the ground and moving (checked after the run).
    int Walking() const {
        int n = 0;
        for (RQ_PlayerControl* p : people) {
            const Vec3 pos = p->transform()->position();
            if (pos.y > -0.2f && pos.y < 0.3f && p->body_linear.Magnitude() > 0.5f) ++n;
        }
        return n;
    }
};

void BM_ThirtyPeopleWalking(benchmark::State& state) {
    Ground g;
    Walkers w(g);
    const Ground::Times baseline = g.TimeFrames(300);
    w.SetActive(true);
    w.Go();
    g.Frames(90);  // up to walking speed
    g.Run(state, baseline, [&] { w.TurnRound(); });
    state.counters["people"] = kPeople;
    state.counters["walking_at_end"] = w.Walking();
}
BENCHMARK(BM_ThirtyPeopleWalking)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_OneCarDriving(benchmark::State& state) {
    Ground g;
    SceneObject* car = g.world().Clone(Content::Template(g.world(), "Saloon"), Vec3{30, 0.6f, 0}, Quat::Identity());
    car->SetActive(false);
    const Ground::Times baseline = g.TimeFrames(300);
    car->SetActive(true);
    RQ_CarPh* ph = car->GetComponent<RQ_CarPh>();
    RQ_CarControl* control = car->GetComponent<RQ_CarControl>();
    // Nobody drives it: the throttle and the wheel are held here, as a driver's input would.
    auto drive = [&] {
        ph->user_input.v_up = 0.5f;
        ph->user_input.v_left = 0.3f;
        ph->user_input.v_break = 0;
        ph->user_input.v_hadbreak = 0;
        if (control->isBodySleep) control->WakeUpBody();
    };
    drive();
    g.Frames(90);
    g.Run(state, baseline, drive);
    state.counters["speed_kmh"] = control->body_linear.Magnitude() * 3.6f;
}
BENCHMARK(BM_OneCarDriving)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
