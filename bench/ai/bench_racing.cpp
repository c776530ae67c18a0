// The racing drivers' work per frame for five bots (look-ahead with its rays and neighbour
// detector, speed logic, inputs, progress, contact test), beside one car's physics step.
//
// Five bots go round a 1200 m circuit of 20 way points (a rectangle of 360 x 240 m, as the city's)
// at 25 m/s, 30 m apart, so they change blocks, see each other ahead and build their lines as in a
// race; 40 parked cars stand by the road (the neighbour scan sees every control). Only the
// drivers' per-frame calls are timed: the racing driver's frame (which runs the look-ahead and the
// speed logic once) and the engine's own frame of those two. Counters: the drivers' microseconds
// per frame for all five (target: at most 150), one car's physics step in microseconds, and their
// ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "ai/RQ_AI_Car_CalcSpeed.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_Race.h"
#include "ai/RQ_WayPoint.h"
#include "bench/support/BenchCar.h"
#include "bench/support/PhysicsBench.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;

// The circuit's way points: every 60 m round the rectangle.
std::vector<Vec2> CircuitPoints() {
    const Vec2 corners[4] = {{-240, -240}, {120, -240}, {120, 0}, {-240, 0}};
    std::vector<Vec2> pts;
    for (int s = 0; s < 4; ++s) {
        const Vec2 a = corners[s], b = corners[(s + 1) % 4];
        const int n = int(std::lround((b - a).Magnitude() / 60));
        for (int k = 0; k < n; ++k) pts.push_back(a + (b - a) * (float(k) / float(n)));
    }
    return pts;
}

struct Racing {
    std::unique_ptr<Engine> engine;
    std::vector<Vec2> pts;
    float lap = 0;
    RQ_AI_Trassa* route = nullptr;
    std::vector<RQ_CarControl*> cars;
    std::vector<RQ_AI_Racing*> drivers;
    std::vector<float> dist;

    Racing() : pts(CircuitPoints()) {
        EngineConfig c;
        c.headless = true;
        c.manualClock = true;
        engine = std::make_unique<Engine>(c);
        World& w = engine->world();
        SceneObject* routeObj = w.CreateObject("Route");
        routeObj->SetActive(false);
        route = routeObj->AddComponent<RQ_AI_Trassa>();
        std::vector<RQ_WayPoint*> wps;
        for (size_t i = 0; i < pts.size(); ++i) {
            SceneObject* o = w.CreateObject("WP" + std::to_string(i), routeObj->transform());
            o->transform()->SetPosition({pts[i].x, 0, pts[i].y});
            RQ_WayPoint* wp = o->AddComponent<RQ_WayPoint>();
            wp->radius = 6.5f;
            wps.push_back(wp);
        }
        for (size_t i = 0; i < wps.size(); ++i) wps[i]->connect_to.push_back(wps[(i + 1) % wps.size()]);
        for (RQ_WayPoint* wp : wps) wp->BuildDir();
        route->type = RQ_AI_Trassa::Type::Race;
        route->start_id = wps.front();
        route->finish_id = wps.front();
        route->lap_count = 100;
        routeObj->SetActive(true);
        route->Init();
        lap = route->all_dist;
        RQ_Race* race = w.CreateObject("Race")->AddComponent<RQ_Race>();
        RQ_Race::me = race;
        race->trassa_select = route;
        race->trasses.push_back(route);
        // Parked cars beside the road all round.
        for (int i = 0; i < 40; ++i) {
            RQ_CarControl* parked = w.CreateObject("Parked")->AddComponent<RQ_CarControl>();
            const float d = lap * float(i) / 40;
            Place(parked, d, 11, 0);
        }
        for (int i = 0; i < 5; ++i) {
            RQ_CarControl* car = w.CreateObject("Bot")->AddComponent<RQ_CarControl>();
            RQ_InputControl* in = RQ_InputControl::Create("Input AI. Bot", RQ_InputControl::Type::Ai, car);
            RQ_AI_Racing* d = in->ai->InitAIRace();
            d->trassa = route;
            d->can_auto_resp = true;
            cars.push_back(car);
            drivers.push_back(d);
            dist.push_back(30.0f * float(i));
            Place(car, dist.back(), float(i % 2) * 3 - 1.5f, 25);
        }
    }
    ~Racing() {
        RQ_Race::me = nullptr;
        engine->world().Clear();
    }

    Vec2 At(float d, Vec2& dir) const {
        d = std::fmod(std::fmod(d, lap) + lap, lap);
        for (size_t i = 0; i < pts.size(); ++i) {
            const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            const float len = (b - a).Magnitude();
            if (d <= len) {
                dir = (b - a) / len;
                return a + dir * d;
            }
            d -= len;
        }
        dir = {1, 0};
        return pts.front();
    }

    // The body cache of a car at route distance d, side metres to the right, at speed v.
    void Place(RQ_Control* c, float d, float side, float v) const {
        Vec2 dir;
        const Vec2 p = At(d, dir) + Vec2(dir.y, -dir.x) * side;
        const Quat r = Quat::LookRotation({dir.x, 0, dir.y});
        c->transform()->SetPositionAndRotation({p.x, 0, p.y}, r);
        c->body_pos = {p.x, 0, p.y};
        c->body_rot = r;
        c->body_dir = {dir.x, 0, dir.y};
        c->body_linear = {0, 0, v};
        c->body_linearW = c->body_dir * v;
        c->linM = v;
    }

    // One frame of the five drivers; returns the seconds spent in them.
    double Frame() {
        for (size_t i = 0; i < cars.size(); ++i) {
            dist[i] += 25.0f / 60;
            Place(cars[i], dist[i], float(i % 2) * 3 - 1.5f, 25);
        }
        auto t0 = Clock::now();
        for (RQ_AI_Racing* d : drivers) {
            d->OnUpdate();
            d->calc_move_to->OnUpdate();
            d->calc_speed->OnUpdate();
        }
        auto t1 = Clock::now();
        return std::chrono::duration<double>(t1 - t0).count();
    }
};

// One real car on its wheels, for the physics step beside the drivers.
struct OneCar {
    bench::PhysicsBench pb{600, 100};
    RQ_CarPh* ph = nullptr;
    OneCar() {
        ph = bench::MakeCirclingCar(pb.world(), "Car", {0, 0.4f, 0});
        for (int i = 0; i < 90; ++i) Step();
    }
    double Step() {
        auto t0 = Clock::now();
        ph->ManualFixedUpdate();
        auto t1 = Clock::now();
        pb.physics->FixedStep(1.0f / 60);
        return std::chrono::duration<double>(t1 - t0).count();
    }
};

void BM_RacingDrivers(benchmark::State& state) {
    Racing racing;
    OneCar car;
    double drivers = 0, step = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        drivers += racing.Frame();
        step += car.Step();
        ++frames;
    }
    const double n = double(std::max<int64_t>(frames, 1));
    state.counters["drivers_us_per_frame"] = drivers / n * 1e6;
    state.counters["car_step_us"] = step / n * 1e6;
    state.counters["drivers_per_car_step"] = step > 0 ? drivers / step : 0;
}
BENCHMARK(BM_RacingDrivers)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
