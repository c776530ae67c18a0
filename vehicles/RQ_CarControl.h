#pragma once
// The controllable actor on the root of every drivable car. Maps the input's action values onto
// the physics body's command record, runs the body's step and the visible wheels, puts the body
// to sleep when it stands still, hands the car's pose to the driver's camera rig, reacts to
// collisions (collision sound, the hard-crash ejection of the seated player), takes damage and
// starts the destruction and respawn sequences.
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarCollisionParticles.h"
#include "vehicles/RQ_CarKill.h"
#include "vehicles/RQ_CarLights.h"
#include "vehicles/RQ_CarRespaum.h"
#include "vehicles/RQ_CarWindow.h"

namespace eng {
struct Collision;
}

class RQ_CarPh;
class RQ_CarWheel;

class RQ_CarControl : public RQ_Control {
public:
    eng::Ref<RQ_CarPh> ph_car;               // the physics body (taken or added at creation)
    eng::Ref<RQ_CarKill> kill;               // the running destruction sequence, or none
    eng::Ref<RQ_CarRespaum> resp;            // the running respawn, or none
    eng::Ref<RQ_CarLights> lights;           // editor reference; the controller does not read it
    eng::Ref<RQ_CarBron> bron;               // armour shell, set by the armour component
    std::vector<eng::Ref<RQ_CarWindow>> windows;  // filled by the windows
    std::vector<eng::Ref<RQ_CarWheel>> wheels;    // visible wheels, filled before the first frame
    bool is_fly = false;                     // the body's is_fly after each step
    float add_fake_speed = 0;                // catch-up speed for AI drivers, m/s
    float azot_mul = 1;                      // drive multiplier (nitro)
    float cam_add_fov = 0;                   // extra camera field of view (nitro)
    float buttomY = 0.5f;                    // height of the origin above the ground
    int CostK = 0;                           // price in thousands
    // A driven car that lies still with every wheel off the ground (on its roof or side, or
    // beached on something) respawns after this long: the delay of a racer that makes no progress.
    static constexpr float kHungRespMs = 1500;
    float hung_since = -1;                   // game ms since the car lies hung; -1 = it does not
    // Editor fields no behaviour reads.
    eng::Ref<RQ_CarCollisionParticles> collision_particles;
    bool is_car_visible = true;
    bool sport = false;
    bool selo = false;
    bool russian = false;

    static void Describe(eng::Fields& f) {
        RQ_Control::Describe(f);
        f.Add("lights", &RQ_CarControl::lights);
        f.Add("add_fake_speed", &RQ_CarControl::add_fake_speed);
        f.Add("azot_mul", &RQ_CarControl::azot_mul);
        f.Add("CostK", &RQ_CarControl::CostK);
        f.Add("collision_particles", &RQ_CarControl::collision_particles);
        f.Add("is_car_visible", &RQ_CarControl::is_car_visible);
        f.Add("sport", &RQ_CarControl::sport);
        f.Add("selo", &RQ_CarControl::selo);
        f.Add("russian", &RQ_CarControl::russian);
    }

    // Overrides of the controllable actor, in its slot order.
    void Impact(Data& data) override;
    void EventButStart(RQ_InputControl::But but, RQ_InputControl* in) override;
    bool isConllisionValid() override { return CanResp(); }
    void OnCreate() override;
    void OnStart() override;
    void ContolFallDown() override;
    void SetMoveToPoint(bool setNeedUse, eng::Vec3 point, float ange_dead_zone) override;
    void OnFixedStep() override;
    bool MinusLive(eng::Vec3 pos, float val, RQ_Control* from_kill) override;
    void OnLateUpdate() override;
    bool GetCanKill() override;

    void OnContactEnter(const eng::Collision& c) override;
    void OnContactStay(const eng::Collision& c) override;

    // Public operations.
    void Resp();
    bool CanResp() const { return !kill && !resp; }
    // Puts the car on the ground below pos (within maxY).
    void Align(eng::Vec3 pos, eng::Quat rot, float maxY);
    // Repairs every active repairable part of the car.
    void FixIt();
    void Kill(RQ_Control* from_kill);
    // Tear-down: the visible wheels release their effects, a running destruction is removed.
    void DestroySelf();
    // The seated player leaves (when willing); the commands are reset in every case.
    void CarExit();

    // The parts of the physics step (public for tests).
    void InputIt();
    void UpSleep();
    void UpHungResp();

private:
    void Collision(const eng::Collision& c, bool enter);
    bool IsLocalPlayerCar() const;
};
