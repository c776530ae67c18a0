#pragma once
// A minimal drivable actor for the camera tests: a kinematic pose moved by a set velocity each
// physics step, which refreshes its body cache and feeds its input's camera rig like a real body.
#include "players/RQ_Cam.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

namespace eng::test {

class CamTestControl : public RQ_Control {
public:
    Vec3 velocity;                // m/s, world axes
    Vec3 chasePos{0, 1, -6};      // the chase slot it gives the rig
    Quat chaseRot;
    float chaseFov = 60;

    void OnFixedStep() override {
        Transform* t = transform();
        t->SetPosition(t->position() + velocity * Time::FixedStep());
        body_pos = t->position();
        body_rot = t->rotation();
        body_dir = body_rot * Vec3::Forward();
        body_linearW = velocity;
        body_linear = Quat::Inverse(body_rot) * velocity;
        if (RQ_InputControl* in = input.get()) in->ApplyCam(body_pos, body_rot);
    }
    void InitCameras(RQ_Cam* cam) override {
        cam->AddSlot(chasePos, chaseRot, chaseFov);
        cam->cam_fov_y = 0;
    }
};

}  // namespace eng::test
