#pragma once
// The test track (or another scene with a car) with every registered facility, the main scene's
// root and the car, driven by a computer-driver input whose action values the test sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/Quorvane.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/physics/Body.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarEngine.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_CarWheel.h"
#include "vehicles/RQ_PhysicMaterialData.h"

namespace eng::test {

class TestTrack {
public:
    using But = RQ_InputControl::But;

    // pos and yaw place the car (on the ground below pos); withMain loads the main scene too.
    explicit TestTrack(Vec3 pos = {0, 0, 0}, float yaw = 0, bool withMain = false, const char* scene = "TestTrack",
                       const char* carName = "Saloon")
        : tw(true) {
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        Layers::Load(App::ContentDir() + "/layers.xml");
        if (withMain) Content::LoadScene(tw.world(), "Main", 0);
        // The scene root alone latches the game clock for every step.
        else tw.world().CreateObject("Quorvane")->AddComponent<Quorvane>();
        Content::LoadScene(tw.world(), scene, 1);
        SceneObject* o = tw.world().Find(carName);
        if (!o) return;
        car = o->GetComponent<RQ_CarControl>();
        tw.Step(1);
        car->Align(pos, Quat::Euler(0, yaw, 0), 3);
        input = RQ_InputControl::Create(std::string("Input AI. ") + carName, RQ_InputControl::Type::Ai, car);
        tw.Step(30);  // settle on the springs
    }

    void Set(But b, float v) { input->SetValExternal(b, v); }
    void Throttle(float v) { Set(But::Car_Gaz, v); }
    void Brake(float v) { Set(But::Car_Tormoz, v); }
    void Steer(float left) {
        Set(But::Car_Left, left > 0 ? left : 0);
        Set(But::Car_Right, left < 0 ? -left : 0);
    }
    void HandBrake(bool on) { Set(But::Car_HandBreak, on ? 1 : 0); }
    void Release() {
        for (But b : {But::Car_Gaz, But::Car_Tormoz, But::Car_Left, But::Car_Right, But::Car_HandBreak}) Set(b, 0);
    }

    Body* body() const { return car->body.get(); }
    RQ_CarPh* ph() const { return car->ph_car.get(); }
    float Kmh() const { return body()->LocalVelocity().z * 3.6f; }
    RQ_CarPhWheel* Wheel(int i) const { return car->wheels[size_t(i)]->ph_wheel.get(); }  // FL FR RL RR
    // Steps until pred holds (true) or max frames passed (false).
    template <class P>
    bool StepUntil(P pred, int max) {
        return tw.StepUntil(pred, max);
    }
    // Full throttle until the speed is reached.
    bool ReachKmh(float kmh, int max) {
        Throttle(1);
        return StepUntil([&] { return Kmh() >= kmh; }, max);
    }

    TestWorld tw;
    RQ_CarControl* car = nullptr;
    RQ_InputControl* input = nullptr;
};

}  // namespace eng::test
