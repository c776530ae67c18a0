#pragma once
// One car of ours on four ray-cast wheels for benchmarks: a 1200 kg box hull on the "Car" layer,
// a plain engine curve, front wheels steering and rear wheels driving, held on a light throttle
// and a little steering so that it drives in circles for as long as the run lasts.
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/core/Layers.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "vehicles/RQ_CarEngine.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_ParamWheel.h"

namespace eng::bench {

// Where the wheels sit on the hull: front left, front right, rear left, rear right.
inline const Vec3 kWheelMounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};

inline RQ_CarPh* MakeCirclingCar(World& w, const std::string& name, Vec3 pos) {
    SceneObject* root = w.CreateObject(name);
    root->SetLayer(Layers::NameToLayer("Car"));
    root->transform()->SetPosition(pos);
    Body* body = root->AddComponent<Body>();
    body->SetMass(1200);
    body->SetNeverSleep(true);
    auto* hull = root->AddComponent<BoxCollider>();
    hull->SetSize({1.8f, 0.5f, 4.2f});
    hull->SetCenter({0, 0.5f, 0});
    root->AddComponent<RQ_ParamWheel>();
    auto* en = root->AddComponent<RQ_CarEngine>();
    en->forward = AnimationCurve::Linear(0, 1, 2, 0.2f);
    en->back = AnimationCurve::Linear(0, 0.6f, 1, 0.1f);
    auto* ph = root->AddComponent<RQ_CarPh>();
    ph->engine = en;
    std::vector<RQ_CarPhWheel*> wheels;
    for (int k = 0; k < 4; ++k) {
        SceneObject* wo = w.CreateObject("W", root->transform());
        wo->transform()->SetLocalPosition(kWheelMounts[k]);
        auto* wh = wo->AddComponent<RQ_CarPhWheel>();
        wh->is_steering = k < 2;
        wh->is_leading = k >= 2;
        wh->Init(wo->transform(), ph);
        wheels.push_back(wh);
    }
    ph->Init(nullptr, wheels);
    ph->user_input.v_up = 0.3f;
    ph->user_input.v_left = 0.2f;
    return ph;
}

}  // namespace eng::bench
