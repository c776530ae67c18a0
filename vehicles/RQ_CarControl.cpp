/*
 * Drives a car through its fixed step: input is copied into the physics component's user_input,
 * the simulation and wheels advance, and the results feed sleep, the stuck-car respawn and the
 * camera. Contacts and impacts arrive separately; Impact dents the body and passes strong hits to
 * MinusLive, which ends in Kill when life runs out. Kill and Resp each work by adding a component
 * to the car's object, and both are gated by CanResp. The seated character is the first entry in
 * child_controls, and it can veto driving and door opening. OnCreate has to find or add the
 * physics component before OnStart hands it the wheels.
 */
#include "vehicles/RQ_CarControl.h"

#include <cmath>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_RaceUI.h"
#include "characters/RQ_PlayerPhysics.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Destruction.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Physics.h"
#include "frame/RQ_Settings.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "players/RQ_Cam.h"
#include "players/RQ_ControlTriggers.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_CarDoor.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_CarSoundCollision.h"
#include "vehicles/RQ_CarWheel.h"
#include "vehicles/RQ_FixIt.h"

using eng::Quat;
using eng::Vec3;
using But = RQ_InputControl::But;

namespace {

// Null for an empty car, so callers test the result before using it.
RQ_Control* Seated(const RQ_CarControl& c) {
    return c.child_controls.empty() ? nullptr : c.child_controls.front().get();
}

}  // namespace

// ---- lifecycle ----------------------------------------------------------------------------------

void RQ_CarControl::OnCreate() {
    RQ_Control::OnCreate();
    RQ_CarPh* ph = object()->GetComponent<RQ_CarPh>();
    if (!ph) ph = object()->AddComponent<RQ_CarPh>();
    ph_car = ph;
    // Height of the origin above the car's underside: a Bottom child at y = -0.4 gives 0.4. Align
    // lifts the car by this much so that it rests on the ground instead of sinking in.
    if (eng::Transform* bottom = transform()->Find("Bottom")) buttomY = std::fabs(bottom->localPosition().y);
    else buttomY = 0.5f;
}

void RQ_CarControl::OnStart() {
    RQ_Control::OnStart();
    // Added to the current velocity, so a car that starts out moving keeps its speed.
    if (eng::Body* b = body.get()) b->SetVelocity(b->velocity() + Vec3(0, -0.15f, 0));

    wheels.clear();
    std::vector<RQ_CarPhWheel*> phWheels;
    for (RQ_CarWheel* w : object()->GetComponentsInChildren<RQ_CarWheel>()) {
        // A disabled wheel is left out of both lists, so it is neither updated nor simulated. An
        // enabled wheel without a ph_wheel is still updated but is not given to the physics.
        if (!w->enabled()) continue;
        wheels.push_back(w);
        w->Init(this);
        if (RQ_CarPhWheel* pw = w->ph_wheel.get()) phWheels.push_back(pw);
    }
    if (RQ_CarPh* ph = ph_car.get()) ph->Init(this, phWheels);

    // A car that already carries its triggers keeps them; otherwise the shared template is cloned
    // under it. With no root or no template the car simply goes without.
    if (!object()->GetComponentInChildren<RQ_ControlTriggers>(true)) {
        Quorvane* root = Quorvane::me();
        RQ_ControlTriggers* tmpl = root ? root->temp_ControlTriggers.get() : nullptr;
        if (tmpl) {
            eng::World* w = object()->world() ? object()->world() : eng::World::Current();
            eng::SceneObject* copy = w->Clone(tmpl->object(), transform());
            RQ_Zelqa_Help::ResetLocal(copy->transform());
        }
    }
}

// ---- input --------------------------------------------------------------------------------------

bool RQ_CarControl::IsLocalPlayerCar() const { return isInputFromUser(); }

void RQ_CarControl::InputIt() {
    RQ_InputControl* in = input.get();
    RQ_CarPh* ph = ph_car.get();
    if (!in || !ph) return;
    RQ_CarPh::UserInput& ui = ph->user_input;
    RQ_Control* seated = Seated(*this);
    // A driver who may not use the controls, or blocked input, holds the car: no throttle, no
    // brake, full handbrake. The early return leaves the steering and the other fields at their
    // last values.
    if ((seated && !seated->ParentAskCanIUseControl()) || in->isInputBlocked) {
        ui.v_up = 0;
        ui.v_break = 0;
        ui.v_hadbreak = 1;
        return;
    }
    ui.v_up = in->GetVal(But::Car_Gaz);
    ui.v_break = in->GetVal(But::Car_Tormoz);
    // Left is positive: left 1 and right 0.25 give 0.75, and both held fully cancel to 0.
    ui.v_left = in->GetVal(But::Car_Left) - in->GetVal(But::Car_Right);
    ui.v_hadbreak = in->isPressed(But::Car_HandBreak) ? 1.0f : 0.0f;
    // Cleared on each pass so that the bonus and the contact flag last only while the conditions
    // below hold.
    ui.v_add_fake_speed_z = 0;
    ui.is_bot_collision_with_some_car = false;
    ui.v_azot_mul = azot_mul;
    // A racing bot in contact with another car: the yaw block of the driving aids stays off.
    if (RQ_AI* slot = in->ai.get())
        if (const RQ_AI_Racing* racing = slot->GetAiRacing(); racing && racing->is_bot_collision_with_some_car)
            ui.is_bot_collision_with_some_car = true;
    // Only bots get the extra push, and only while accelerating forwards below 120 km/h: 30 m/s is
    // 108 and qualifies, 34 m/s is 122.4 and does not. An add_fake_speed of 0.5 yields 0.15.
    if (in->type == RQ_InputControl::Type::Ai && add_fake_speed > 0 && ui.v_up > 0.1f && body_linear.z > 0 &&
        body_linear.z * 3.6f < 120)
        ui.v_add_fake_speed_z = 0.3f * add_fake_speed;
    // OnFixedStep skips the simulation for a sleeping body, so a pedal has to wake it here.
    // Steering alone does not.
    if (isBodySleep && (std::fabs(ui.v_up) > 0.01f || std::fabs(ui.v_break) > 0.01f)) WakeUpBody();
}

void RQ_CarControl::EventButStart(But but, RQ_InputControl* in) {
    RQ_Control::EventButStart(but, in);
    if (but == But::EnterToVehice) CarExit();
}

void RQ_CarControl::CarExit() {
    RQ_Control* seated = Seated(*this);
    // The door opens only if the seated character agrees to leave, but PlayerExit below runs
    // whatever the answer, and for an empty car too.
    if (seated && seated->ParentSayNeedExit())
        if (RQ_CarDoor* door = object()->GetComponentInChildren<RQ_CarDoor>()) door->StartOpen(false);
    if (RQ_CarPh* ph = ph_car.get()) ph->user_input.PlayerExit();
}

void RQ_CarControl::SetMoveToPoint(bool setNeedUse, Vec3 point, float ange_dead_zone) {
    if (RQ_CarPh* ph = ph_car.get()) ph->SetMoveToPoint(setNeedUse, point, ange_dead_zone);
}

// ---- physics step -------------------------------------------------------------------------------

void RQ_CarControl::OnFixedStep() {
    RQ_InputControl* in = input.get();
    // Comes before the sleep test so that a pedal pressed in this step can wake the body and move
    // the car at once.
    if (in) InputIt();
    CheckBodySleep();
    RQ_CarPh* ph = ph_car.get();
    if (!isBodySleep && ph) {
        UpBodyInfo();
        ph->ManualFixedUpdate();
        for (const auto& r : wheels)
            if (RQ_CarWheel* w = r.get()) w->UpdateFromCarControl();
        // Read after ManualFixedUpdate, so it describes this step and not the previous one.
        is_fly = ph->is_fly;
        UpSleep();
        // A share of the maximum: 15 out of 30 gives 0.5. The test avoids dividing by zero.
        ang = ph->ang_max > 0 ? ph->ang / ph->ang_max : 0.0f;
    }
    // Outside the sleep test on purpose: a car that fell asleep on its roof must still be counted.
    UpHungResp();
    in = input.get();
    if (in && ph) {
        if (RQ_Cam* rig = in->cam.get()) rig->SetJolt(ph->GetCamJolt());
        // The car places the camera itself only when nobody is seated in it.
        if (!Seated(*this)) in->ApplyCam(body_pos, body_rot);
    }
}

void RQ_CarControl::UpSleep() {
    eng::Body* b = body.get();
    if (!b) return;
    // A local player's car must be much stiller before it may sleep, 0.003 against 0.05. Both the
    // angular and the linear value have to be below the limit, and more than 100 ms must have
    // passed since the last recorded sleep change.
    const float threshold = IsLocalPlayerCar() ? 0.003f : 0.05f;
    if (angM < threshold && linM < threshold &&
        RQ_Zelqa_Time::GameThisFrame - timeChangeBodySleep > 100) {
        RQ_Zelqa_Help::ResetForces(b);
        b->Sleep();
        timeChangeBodySleep = RQ_Zelqa_Time::GameThisFrame;
    }
}

void RQ_CarControl::UpHungResp() {
    // Still: below half a metre (and half a radian) per second, so a car rocking on its roof
    // counts, and so does one asleep (its last step's values kept); a car flying through a jump
    // moves far faster than this for all but an instant.
    constexpr float kStill = 0.5f;
    const RQ_CarPh* ph = ph_car.get();
    // Counts only a car with an input that may respawn and has no wheel touching. The test for an
    // empty wheel list matters because a car without wheels would otherwise have zero contacts at
    // all times.
    const bool hung = input && ph && !ph->wheels.empty() && CanResp() && ph->num_wheel_contacts == 0 &&
                      linM < kStill && angM < kStill;
    if (!hung) {
        hung_since = -1;
        return;
    }
    const float now = RQ_Zelqa_Time::Game();
    // -1 means not counting, since 0 is a valid game time. One step that fails the test resets it,
    // so the wait must be unbroken for longer than kHungRespMs.
    if (hung_since < 0) hung_since = now;
    else if (now - hung_since > kHungRespMs) {
        hung_since = -1;
        Resp();
    }
}

void RQ_CarControl::OnLateUpdate() {
    // Kept up to date for all cars, which is why it stands before the local-player return.
    distToCam = RQ_Game_Camera::GetMinDist(body_pos);
    // A local player's car with a weapon target shows the target on the player's race HUD.
    if (!IsLocalPlayerCar()) return;
    RQ_Control* target = to_fire.get();
    RQ_InputControl* in = input.get();
    if (RQ_RaceUI* hud = in && target ? in->ui.race.get() : nullptr) hud->SetFireTo(target);
}

// ---- collisions ---------------------------------------------------------------------------------

void RQ_CarControl::OnContactEnter(const eng::Collision& c) { Collision(c, true); }
// Passing false skips the impact sound, but the windscreen check still runs while contact lasts.
void RQ_CarControl::OnContactStay(const eng::Collision& c) { Collision(c, false); }

void RQ_CarControl::Collision(const eng::Collision& c, bool enter) {
    const RQ_Zelqa_Help::Impact imp = RQ_Zelqa_Help::GetMaxImpact(c);
    if (enter) RQ_CarSoundCollision::NewImpact(imp.impulce, imp.point, this);

    // A hard frontal crash throws the seated player out through the windscreen.
    RQ_Control* seated = Seated(*this);
    eng::Body* b = body.get();
    if (!seated || !b) return;
    // The stored forward speed from before the hit, compared below with the body's present speed.
    // Dropping from 30 to 5 loses 25 and can throw the player out; dropping from 30 to 15 cannot.
    const float before = body_linear.z;
    if (before <= 20 || imp.impulce <= 5000) return;
    if (before - b->LocalVelocity().z < 20) return;
    // Bodies lighter than 400 are too small to cause this. A collider without a body, such as
    // fixed scenery, passes the test.
    if (c.body && c.body->mass() < 400) return;
    if (eng::SceneObject* other = c.collider ? c.collider->object() : nullptr)
        if (other->GetComponent<RQ_Destruction>()) return;
    // In the car's own space the hit must lie more than 1.5 ahead of the origin and less than 1 to
    // either side, which rules out side and rear contacts.
    const Vec3 local = transform()->InverseTransformPoint(imp.point.point);
    if (local.z <= 1.5f || std::fabs(local.x) >= 1) return;
    if (RQ_PlayerPhysics* pp = seated->object()->GetComponent<RQ_PlayerPhysics>()) pp->ExitTrougtWindow(false);
}

// ---- damage -------------------------------------------------------------------------------------

bool RQ_CarControl::GetCanKill() {
    // A racer that has finished the race can no longer be destroyed.
    if (RQ_InputControl* in = input.get())
        if (RQ_AI* slot = in->ai.get())
            if (const RQ_AI_Racing* racing = slot->GetAiRacing(); racing && racing->is_finish) return false;
    if (!CanResp()) return false;
    // While the shell is on, MinusLive returns before touching the life value.
    if (RQ_CarBron* b = bron.get(); b && b->GetUse()) return false;
    return true;
}

// Returns true only when this very call destroyed the car, which Impact relies on to credit a kill
// once.
bool RQ_CarControl::MinusLive(Vec3, float val, RQ_Control* from_kill) {
    if (!GetCanKill()) return false;
    // With a difficulty multiplier of 1, a loss of 50 becomes 35 for a local player.
    if (IsLocalPlayerCar()) val *= RQ_Settings::curHardLevelMul() * 0.7f;
    int32_t after;
    if (!LiveAfterLoss(_live, val, after)) return false;
    SetLive(after);
    if (_live > 0) return false;
    // Brings a life value that went below zero back to exactly 0 before the kill.
    SetLive(0);
    Kill(from_kill);
    return true;
}

void RQ_CarControl::Kill(RQ_Control* from_kill) {
    if (!CanResp()) return;
    eng::Log::Info("Imp - CarKill");
    // The handle is kept so that DestroySelf can remove the component later.
    kill = object()->AddComponent<RQ_CarKill>();
    ++dead_count;
    // Without a killer, the names from an earlier kill stay as they are.
    if (from_kill) {
        who_kill = nullptr;
        from_killed = from_kill;
    }
}

void RQ_CarControl::Resp() {
    if (!CanResp()) return;
    resp = object()->AddComponent<RQ_CarRespaum>();
}

void RQ_CarControl::Impact(Data& data) {
    if (RQ_CarDamage* dmg = object()->GetComponentInChildren<RQ_CarDamage>()) dmg->Mine(data.pos);
    // Every impact dents the body, but only those above 1100 cost life. A value of 1300 gives
    // (1300 - 900) / 800 = 0.5, so 50 points; from 1700 upwards it is capped at 100.
    if (data.impVal > 1100) {
        RQ_Control* who = data.whoDidIt.get();
        const bool destroyed = MinusLive(data.pos, eng::Clamp01((data.impVal - 900) / 800) * 100, who);
        if (destroyed && who) who->AddKill(this);
    }
}

// ---- placement and repair -----------------------------------------------------------------------

void RQ_CarControl::Align(Vec3 pos, Quat rot, float maxY) {
    const Vec3 up = rot * Vec3::Up();
    // Starts one unit above pos along the car's up axis, so ground level with pos is still found.
    // The car's own body is passed to the cast so that it is not taken for the ground.
    eng::Ray ray(pos + up, Vec3::Down());
    eng::RaycastHit hit;
    Vec3 p = pos;
    Quat r = rot;
    if (RQ_Game_Physics::RaycastNoTriggers(ray, hit, maxY, body.get())) {
        p = hit.point;
        // The tilt is applied on top of rot, so the car leans to the slope but keeps its heading.
        r = Quat::FromToRotation(up, hit.normal) * rot;
    }
    // On flat ground at y = 2 with buttomY 0.5 the origin ends at 2.5. When the ray finds nothing,
    // pos is raised in the same way.
    transform()->SetPositionAndRotation(p + r * Vec3(0, buttomY, 0), r);
    eng::Physics::SyncTransforms();
    // The tyres let go of the ground the car stood on, or they would pull it back there.
    if (RQ_CarPh* ph = ph_car.get()) ph->WasMovedResetForces();
    // Refreshes the stored body state, which would otherwise still describe the old place.
    UpBodyInfo();
}

void RQ_CarControl::FixIt() {
    // Every part on an active object, switched on or not: a lamp that has faded out is disabled.
    for (RQ_FixIt* f : object()->GetComponentsInChildren<RQ_FixIt>()) f->Fix();
}

void RQ_CarControl::DestroySelf() {
    // Each wheel is removed while the list still holds it; clearing first would lose them.
    for (const auto& r : wheels)
        if (RQ_CarWheel* w = r.get()) w->RemoveIt();
    wheels.clear();
    if (RQ_CarKill* k = kill.get()) {
        if (eng::World* w = object()->world()) w->Destroy(k);
        kill = nullptr;
    }
}

void RQ_CarControl::ContolFallDown() {
    // Only a car a local player drives: the player is taken out and handles the fall itself.
    RQ_InputControl* in = input.get();
    if (!IsLocalPlayerCar() || !in) return;
    if (RQ_Control* seated = Seated(*this)) {
        // The player is released from the car and its transform before the input is handed over,
        // so it falls as an independent character.
        seated->SetParentControl(nullptr);
        seated->transform()->SetParent(nullptr);
        in->SetCurrent(seated);
        seated->ContolFallDown();
    }
    if (eng::Body* b = body.get()) RQ_Zelqa_Help::ResetForces(b);
    if (RQ_Cam* rig = in->cam.get()) rig->ApplyBlend(0.01f, true, true);
}

QV_COMPONENT(RQ_CarControl);
