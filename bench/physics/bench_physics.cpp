// Physics costs: the wheel rays of many cars over a big triangle ground (through the shared-buffer
// helper and as the cars cast them), and one step with 100 active bodies.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/RQ_Game_Physics.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/mesh/MeshGen.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "bench/support/PhysicsBench.h"

namespace {

using namespace eng;

struct Scene {
    // 100 x 100 quads: 20,000 triangles.
    bench::PhysicsBench pb{400, 100};
    std::unique_ptr<PhysicsModule>& physics = pb.physics;
    std::vector<Body*> cars;

    explicit Scene(int cars_, bool neverSleep = false) {
        World& w = pb.world();
        int side = 1;
        while (side * side < cars_) ++side;
        for (int i = 0; i < cars_; ++i) {
            SceneObject* o = w.CreateObject("Car" + std::to_string(i));
            o->SetLayer(Layers::NameToLayer("Car"));
            o->transform()->SetPosition({(i % side) * 6.0f - side * 3.0f, 0.75f, (i / side) * 8.0f - side * 4.0f});
            Body* b = o->AddComponent<Body>();
            b->SetMass(1000);
            b->SetNeverSleep(neverSleep);
            o->AddComponent<BoxCollider>()->SetSize({2, 1.5f, 4});
            cars.push_back(b);
        }
        for (int i = 0; i < 30; ++i) physics->FixedStep(1.0f / 60.0f);  // settle
    }
    ~Scene() { Layers::Reset(); }
};

// Four wheel rays per car, from inside the car's box down to the ground.
template <class Cast>
void WheelRays(benchmark::State& state, Cast cast) {
    Scene s(int(state.range(0)));
    const Vec3 wheels[4] = {{-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
    RaycastHit hit;
    int accepted = 0;
    for (auto _ : state) {
        for (Body* car : s.cars) {
            Transform* t = car->transform();
            Vec3 down = -t->up();
            for (const Vec3& w : wheels) accepted += cast(Ray(t->TransformPoint(w), down), hit, car);
        }
    }
    benchmark::DoNotOptimize(accepted);
    if (accepted == 0) state.SkipWithError("no wheel touched the ground");
    state.counters["per_car"] =
        benchmark::Counter(double(s.cars.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// All hits into the shared buffer (the car's own box among them), then the nearest accepted hit.
void BM_WheelRays(benchmark::State& state) {
    WheelRays(state, [](const Ray& r, RaycastHit& h, Body* car) { return RQ_Game_Physics::RaycastWheel(r, h, 1.0f, car); });
}
BENCHMARK(BM_WheelRays)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same hit as the cars find it: their own body is left out of the search.
void BM_CarWheelRays(benchmark::State& state) {
    WheelRays(state, [](const Ray& r, RaycastHit& h, Body* car) { return RQ_CarPhWheel::RaycastWheel(r, h, 1.0f, car); });
}
BENCHMARK(BM_CarWheelRays)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// One simulation step (with contact dispatch) with 100 awake bodies resting on the ground.
void BM_Step100Bodies(benchmark::State& state) {
    Scene s(100, true);
    for (auto _ : state) s.physics->FixedStep(1.0f / 60.0f);
    int awake = 0;
    for (Body* b : s.cars) awake += !b->IsSleeping();
    if (awake != 100) state.SkipWithError("bodies fell asleep");
    state.counters["awake"] = awake;
}
BENCHMARK(BM_Step100Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
