#pragma once
// A car built from components in code on a flat mesh ground: a 1200 kg body with a box hull,
// four wheels (front steering, rear driven), aids and an engine, stepped once per physics step.
#include <vector>

#include "tests/platform/physics/PhysicsTestSupport.h"
#include "vehicles/RQ_CarEngine.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_ParamCar.h"
#include "vehicles/RQ_ParamWheel.h"

namespace eng::test {

// Runs the car body's step in the fixed-step pass, before the simulation integrates.
struct CarStepper : Component {
    Ref<RQ_CarPh> ph;
    void OnFixedStep() override {
        if (RQ_CarPh* p = ph.get()) p->ManualFixedUpdate();
    }
};

struct TestCar {
    SceneObject* root = nullptr;
    Body* body = nullptr;
    RQ_CarPh* ph = nullptr;
    RQ_CarEngine* engine = nullptr;
    std::vector<RQ_CarPhWheel*> wheels;  // FL, FR, RL, RR
    CarStepper* stepper = nullptr;
};

struct CarOptions {
    bool withEngine = true;
    bool rearDriven = true;
    bool step = true;  // add the stepper
};

inline TestCar MakeCar(PhysicsWorld& pw, Vec3 pos, CarOptions opt = {}) {
    TestCar c;
    c.root = pw.Object("Car", pos, "Car");
    c.body = c.root->AddComponent<Body>();
    c.body->SetMass(1200);
    auto* hull = c.root->AddComponent<BoxCollider>();
    hull->SetSize({1.8f, 0.5f, 4.2f});
    hull->SetCenter({0, 0.5f, 0});
    c.root->AddComponent<RQ_ParamWheel>();
    if (opt.withEngine) {
        c.engine = c.root->AddComponent<RQ_CarEngine>();
        c.engine->forward = AnimationCurve::Linear(0, 1, 2, 0.2f);
        c.engine->back = AnimationCurve::Linear(0, 0.6f, 1, 0.1f);
    }
    c.ph = c.root->AddComponent<RQ_CarPh>();
    c.ph->engine = c.engine;
    const Vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
        SceneObject* w = pw.world().CreateObject(names[i], c.root->transform());
        w->transform()->SetLocalPosition(mounts[i]);
        auto* pw2 = w->AddComponent<RQ_CarPhWheel>();
        pw2->is_steering = i < 2;
        pw2->is_leading = opt.rearDriven && i >= 2;
        pw2->Init(w->transform(), c.ph);
        c.wheels.push_back(pw2);
    }
    c.ph->Init(nullptr, c.wheels);
    if (opt.step) {
        c.stepper = c.root->AddComponent<CarStepper>();
        c.stepper->ph = c.ph;
    }
    return c;
}

// A car dropped onto the flat ground and left to settle on its springs for a number of steps.
struct GroundCar {
    PhysicsWorld pw;
    TestCar car;
    explicit GroundCar(int settleSteps) {
        pw.Ground();
        car = MakeCar(pw, {0, 0.4f, 0});
        pw.Step(settleSteps);
    }
};

}  // namespace eng::test
