// The city in play on the null renderer: player 1's car driven round the streets (player 1 gets in
// and the car is handed to a traffic driver), five racing bots on the circuit, 40 traffic cars and
// 30 pedestrians (plus the 40 drivers), held out once they came out. Counters: CPU per frame in
// milliseconds, the whole frame and the part the target counts (simulation, AI, animation and
// audio: at most 2.0 on one core), the share of every facility and component pass, and the wall
// time of 60 s of that game (target: at most 8 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_TrafficItem.h"
#include "ai/RQ_TrafficSpawner.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/Quorvane.h"
#include "frame/RQ_mRandom.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/FrameProfile.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

using namespace eng;
using Kind = RQ_ControlArray::Type;

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Traffic of a kind out now, seated (drivers) or not: what the spawners put out, not the bots
// or parked cars taken from the pool directly.
int Out(Kind kind, bool seated) {
    RQ_ControlArray* pool = RQ_ControlArray::byType(kind);
    int n = 0;
    if (!pool) return 0;
    for (const auto& r : pool->used_items)
        if (RQ_TrafficItem* i = r.get(); i && i->countedBySpawner && i->object()->activeSelf() && i->control &&
                                          bool(i->control->parent_control) == seated)
            ++n;
    return n;
}

// The plain run's scenes with the traffic raised to the benchmark's numbers.
struct CityGame {
    static constexpr int kCars = 40, kPeople = 30;
    std::unique_ptr<Engine> engine;
    int bots = 0;
    bool inCar = false;
    int setupFrames = 0;  // played until the traffic was out

    CityGame() {
        // Seeded, with the manual clock: every run plays the same game, so runs of two builds
        // measure the same frames.
        Random::SetRunSeed(21);
        RQ_mRandom::Seed(21);
        setenv("QV_RENDER", "null", 1);
        Log::SetPrintLevel(LogLevel::Error);
        Layers::Load(App::ContentDir() + "/layers.xml");
        EngineConfig cfg;
        cfg.headless = true;
        cfg.manualClock = true;
        engine = std::make_unique<Engine>(cfg);
        engine->CreateRegisteredModules();
        Content::LoadScene(engine->world(), "Main", 0);
        Content::LoadScene(engine->world(), Content::WorldOf("Main"), 1);
        Frames(30);
        if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(Kind::Car)) s->MaxCount = kCars;
        // The people's pool also seats the drivers: a few more than the walkers and drivers, or a
        // driver thrown out of a car (a walker then) leaves the last car without a driver to come.
        if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(Kind::Human)) s->MaxCount = kPeople + kCars + 5;
        GetIntoTheCar();
        if (RQ_InputControl* p1 = RQ_InputControl::GetFirstUser()) {
            p1->isInputKeyBoard = false;
            p1->isJoyInput = false;
            if (RQ_AI* ai = p1->ai.get()) ai->InitAiCarTraffic();
        }
        AddBots();
        // Until the traffic is all out (at most four minutes of play). The spawner keeps about 20
        // cars around a moving player: each goes back to the pool a few seconds after it fell
        // behind, and the spawning interval grows to 2.5 s as the count nears MaxCount. So every
        // car and pedestrian that comes out is held out, to measure the city with all of them.
        for (; setupFrames < 4 * 60 * 60 && (Out(Kind::Car, false) < kCars || Out(Kind::Human, false) < kPeople); ++setupFrames) {
            Allow(Kind::Car, kCars);
            Allow(Kind::Human, kPeople + kCars + 5);
            Frames(1);
            Hold(Kind::Car, false, kCars);
            Hold(Kind::Human, false, kPeople);
        }
        if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(Kind::Car)) s->MaxCount = kCars;
        if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(Kind::Human)) s->MaxCount = kPeople + kCars + 5;
    }
    // A pool with none free lends at most the spawner's MaxCount actors in all, the parked cars,
    // the bots' and player 1's among them: while the traffic comes out, the limit leaves room for
    // those, and it is the traffic's own number again once the spawner has that many out.
    static void Allow(Kind kind, int traffic) {
        RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(kind);
        RQ_ControlArray* pool = RQ_ControlArray::byType(kind);
        if (!s || !pool) return;
        int others = 0;
        for (const auto& r : pool->used_items)
            if (RQ_TrafficItem* i = r.get(); i && !i->countedBySpawner) ++others;
        s->MaxCount = s->count < traffic ? traffic + others : traffic;
    }
    // Player 1 starts on foot beside a car: the enter key gets in.
    void GetIntoTheCar() {
        RQ_InputControl* p1 = RQ_InputControl::GetFirstUser();
        RQ_PlayerControl* person = p1 ? p1->currentPlayer() : nullptr;
        if (!person) return;
        InputScript script;
        if (!script.Parse("1 key down E\n3 key up E\n")) return;
        engine->FindModule<InputModule>()->SetScript(std::move(script));
        for (int f = 0; f < 600 && person->carState != RQ_PlayerControl::CarState::InCar; ++f) Frames(1);
        inCar = person->carState == RQ_PlayerControl::CarState::InCar;
    }
    // Keeps the actors of a kind that are out (seated or not) out, up to n of them.
    static void Hold(Kind kind, bool seated, int n) {
        RQ_ControlArray* pool = RQ_ControlArray::byType(kind);
        if (!pool) return;
        int held = 0;
        for (const auto& r : pool->used_items)
            if (RQ_TrafficItem* i = r.get(); i && i->holdNotBackToCach) ++held;
        for (const auto& r : pool->used_items)
            if (RQ_TrafficItem* i = r.get(); i && held < n && !i->holdNotBackToCach && i->countedBySpawner &&
                                              i->object()->activeSelf() && i->control && bool(i->control->parent_control) == seated) {
                i->holdNotBackToCach = true;
                ++held;
            }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1 / 60.0f);
    }
    // Five bots on a copy of the city's circuit, from its first five grid slots.
    void AddBots() {
        World& w = engine->world();
        SceneObject* races = nullptr;
        for (SceneObject* r : w.RootObjects())
            if (r->name == "Races") races = r;
        Transform* t = races ? races->transform()->Find("Circuit") : nullptr;
        RQ_ControlArray* cars = RQ_ControlArray::byType(Kind::Car);
        if (!t || !cars) return;
        SceneObject* used = w.Clone(t->object());
        used->SetActive(true);
        auto* route = used->GetComponent<RQ_AI_Trassa>();
        route->Init();
        for (size_t i = 0; i < route->startRacePoses.size() && bots < 5; ++i) {
            Transform* pose = route->startRacePoses[i].get();
            RQ_TrafficItem* item = cars->GetOrCreate();
            if (!pose || !item) continue;
            RQ_Control* car = item->control.get();
            item->BaseEnable();
            car->transform()->SetPositionAndRotation(pose->position() + Vec3(0, 0.5f, 0), pose->rotation());
            RQ_InputControl* in = RQ_InputControl::Create("Input AI. Bot", RQ_InputControl::Type::Ai, car);
            RQ_AI_Racing* d = in->ai->InitAIRace();
            d->trassa = route;
            d->can_auto_resp = true;
            ++bots;
        }
    }
};

void BM_CityTrafficFrame(benchmark::State& state) {
    CityGame g;
    FrameProfile profile;
    FrameProfile::active = &profile;
    double cpu = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        g.engine->Frame(1 / 60.0f);
        cpu += CpuSeconds() - c0;
        ++frames;
    }
    FrameProfile::active = nullptr;
    const double n = double(frames ? frames : 1);
    state.counters["cpu_ms_per_frame"] = cpu / n * 1e3;
    state.counters["traffic_cars"] = Out(Kind::Car, false);
    state.counters["pedestrians"] = Out(Kind::Human, false);
    state.counters["bots"] = g.bots;
    state.counters["player_in_car"] = g.inCar;
    state.counters["game_s_until_out"] = g.setupFrames / 60.0;
    double total = 0, game = 0;
    for (const auto& [name, s] : profile.seconds) {
        total += s;
        // What the target counts: simulation (physics and the component passes, the AI drivers
        // among them), animation and audio; not rendering, input or the UI.
        if (name == "PhysicsModule" || name == "AnimationModule" || name == "AudioModule" || name.rfind("components:", 0) == 0) game += s;
    }
    for (const auto& [name, s] : profile.seconds) state.counters["share% " + name] = total > 0 ? s / total * 100 : 0;
    state.counters["cpu_ms_sim_ai_anim_audio"] = total > 0 ? cpu / n * 1e3 * game / total : 0;
}
BENCHMARK(BM_CityTrafficFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

void BM_CityTrafficMinute(benchmark::State& state) {
    CityGame g;
    double wall = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        g.Frames(60 * 60);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["wall_s_per_game_minute"] = wall / double(state.iterations());
    state.counters["traffic_cars"] = Out(Kind::Car, false);
    state.counters["pedestrians"] = Out(Kind::Human, false);
    state.counters["game_s_until_out"] = g.setupFrames / 60.0;
}
BENCHMARK(BM_CityTrafficMinute)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
