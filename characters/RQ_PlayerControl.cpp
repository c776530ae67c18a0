/*
 * Ties the person's companion components together around two shared facts, parent_control and
 * carState. On foot, each physics step runs the ground raycast, the car approach and the body
 * physics; with a parent only the ragdoll and the camera are served. Getting in and out passes
 * through SetParentControl, which moves the input between person and car. The animated changes
 * take two stages: a method sets carState and starts the animation, and CarEnterOrExit_AnimFinish
 * completes the change when the animation ends.
 */
#include "characters/RQ_PlayerControl.h"

#include <cfloat>
#include <cmath>

#include "characters/RQ_PlayerEnterTo.h"
#include "characters/RQ_PlayerHead.h"
#include "characters/RQ_PlayerPhysics.h"
#include "characters/RQ_PlayerSound.h"
#include "characters/RQ_PlayerSoundCollision.h"
#include "characters/RQ_RagDoll.h"
#include "frame/RQ_Game_Camera.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"

using eng::Quat;
using eng::Vec3;
using But = RQ_InputControl::But;

namespace {

template <class T>
T* GetOrAdd(eng::SceneObject* o) {
    if (T* t = o->GetComponent<T>()) return t;
    return o->AddComponent<T>();
}

// The forward of a rotation on the ground plane, unit length; zero when it points straight up or down.
Vec3 FlatForward(Quat r) {
    Vec3 f = r * Vec3::Forward();
    f.y = 0;
    return f.SqrMagnitude() > 1e-12f ? f.Normalized() : Vec3::Zero();
}

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

void RQ_PlayerControl::OnCreate() {
    eng::SceneObject* o = object();
    eng::Collider* capsule = o->GetComponent<eng::CapsuleCollider>();
    body_collider = capsule ? capsule : o->GetComponent<eng::Collider>();
    physics = GetOrAdd<RQ_PlayerPhysics>(o);
    enterTo = GetOrAdd<RQ_PlayerEnterTo>(o);
    GetOrAdd<RQ_PlayerSound>(o);

    RQ_Control::OnCreate();

    CurDirByBodyRot();
    eng::Animator* a = o->GetComponent<eng::Animator>();
    animator = a ? a : o->GetComponentInChildren<eng::Animator>(true);

    // The ragdoll must be assigned before enterTo->Init(), which copies this reference. With the
    // order reversed the approach would hold no ragdoll and would not stop when the person goes
    // limp.
    ragdoll = GetOrAdd<RQ_RagDoll>(o);
    ragdoll->Init();
    physics->Init();
    enterTo->Init();

    GetOrAdd<RQ_PlayerHead>(o);
    // A person starts unarmed; hand weapons come from the action wheel.
}

void RQ_PlayerControl::CurDirByBodyRot() { cur_dir = FlatForward(transform()->rotation()); }

void RQ_PlayerControl::SetBodyAsTrigger(bool on) {
    if (eng::Collider* c = body_collider.get()) c->SetTrigger(on);
}

void RQ_PlayerControl::SetAnimBool(const char* name, bool value) {
    if (eng::Animator* a = animator.get()) a->SetBool(name, value);
}

// ---- queries ------------------------------------------------------------------------------------

bool RQ_PlayerControl::ParentAskCanIUseControl() { return carState == CarState::InCar; }

// FLT_MIN is the smallest normal positive float, so the stored 0 reads as not jumping and a
// running game time reads as jumping.
bool RQ_PlayerControl::isJumping() const { return beginJumpTime >= FLT_MIN; }

bool RQ_PlayerControl::isCanMove() const {
    const RQ_PlayerPhysics* ph = physics.get();
    const RQ_RagDoll* r = ragdoll.get();
    // With the last ground contact at 1000 ms the person can move up to 1029 ms and is refused
    // from 1030 ms on. Missing physics also refuses, while a missing ragdoll does not.
    if (!ph || RQ_Zelqa_Time::Game() - ph->time_collision_ground >= 30) return false;
    if (r && !r->isNotUsed()) return false;
    return !parent_control && carState == CarState::None;
}

bool RQ_PlayerControl::CanEnterToCar() {
    RQ_PlayerEnterTo* e = enterTo.get();
    return e && e->CanInterTo() != nullptr;
}

// ---- input --------------------------------------------------------------------------------------

void RQ_PlayerControl::SetInputState(RQ_InputControl* newInput) {
    if (newInput)
        if (RQ_Cam* rig = newInput->cam.get()) rig->cam_fov_y = 0;
}

void RQ_PlayerControl::EventButStart(But but, RQ_InputControl* in) {
    RQ_Control::EventButStart(but, in);
    // Any button start ends a fake death, whatever action the button stands for.
    if (RQ_RagDoll* r = ragdoll.get()) r->SetIsFaint(false);
    if (but == But::Human_Jump) DoJump();
    else if (but == But::EnterToVehice)
        if (RQ_PlayerEnterTo* e = enterTo.get()) e->EnterToControl();
}

void RQ_PlayerControl::DoJump() {
    if (isJumping() || !isCanMove()) return;
    // Only asks the animator for the jump. The upward speed comes in AnimJumpBeginOrEnd(true),
    // once the jump state is entered; until then isJumping() stays false, and another press just
    // sets the same bool again.
    SetAnimBool("jump", true);
}

void RQ_PlayerControl::AnimJumpBeginOrEnd(bool begin) {
    RQ_PlayerPhysics* ph = physics.get();
    if (!begin) {
        beginJumpTime = 0;
        return;
    }
    beginJumpTime = RQ_Zelqa_Time::Game();
    SetAnimBool("jump", false);
    if (ph) ph->jumpTouchedGround = false;
    if (eng::Body* b = body.get()) {
        Vec3 v = b->LocalVelocity();
        // Added to the present vertical speed, not put in its place: a person sinking at 0.5
        // leaves the ground at 3.0.
        v.y += 3.5f;
        b->SetLocalVelocity(v);
    }
}

void RQ_PlayerControl::Faint() {
    if (RQ_RagDoll* r = ragdoll.get()) r->SetIsFaint(!r->is_faint());
}

// The dead zone angle is ignored; a person keeps only the switch and the point.
void RQ_PlayerControl::SetMoveToPoint(bool enable, Vec3 point, float) {
    is_use_move_to_point = enable;
    move_to_point = point;
}

void RQ_PlayerControl::InitCameras(RQ_Cam* cam) {
    if (cam) cam->AddSlot(Vec3(0, 1.78f, -1.99f), Quat::Euler(14, 0, 0), 60);
}

// ---- weapons and health -------------------------------------------------------------------------

void RQ_PlayerControl::SetSelectWeapone(RQ_Weapone* w) {
    // Only a weapon other than the default one is refused while the ragdoll is in use. Null and
    // the default weapon still pass, so MinusLive can disarm a limp person. Taking a gun also
    // drops a running car approach; EnterToControl picks the default weapon, so its own call does
    // not cancel the approach it has just begun.
    const bool gun = w && !w->isDefWeapone();
    if (gun)
        if (RQ_RagDoll* r = ragdoll.get(); r && r->isUsed()) return;
    RQ_Control::SetSelectWeapone(w);
    if (gun)
        if (RQ_PlayerEnterTo* e = enterTo.get()) e->ResetInterTo();
}

bool RQ_PlayerControl::MinusLive(Vec3 pos, float value, RQ_Control* creator) {
    if (RQ_InputControl* in = input.get())
        if (RQ_SplitScreen::Item* pane = in->splitItem.get()) pane->ShowBlood();
    const bool dead = RQ_Control::MinusLive(pos, value, creator);
    // Each hit puts the first default weapon back in hand, whether or not it kills. A person
    // without one keeps its selection.
    for (const auto& r : weapones)
        if (RQ_Weapone* w = r.get(); w && w->isDefWeapone()) {
            SetSelectWeapone(w);
            break;
        }
    return dead;
}

void RQ_PlayerControl::Impact(Data& data) {
    data.isNeedDefParticles = false;
    float v = data.impVal;
    // Inside a car a tenth of the impact counts, for every threshold below: 12000 becomes 1200,
    // just enough for ragdoll and damage.
    if (parent_control) v *= 0.1f;
    if (RQ_RagDoll* r = ragdoll.get(); r && r->isCanEnable()) {
        // Switched off for any impact when the ragdoll can be enabled, even one too weak to
        // trigger it. Above 1100 the push goes into the ragdoll's start velocity instead: 1200
        // adds 6 times data.dir.
        data.needBodyImpulce = false;
        if (v > 1100) {
            r->velocity_when_ragdolled += data.dir * (v * 0.005f);
            r->Ragdoled();
        }
    }
    if (v > 1600) RQ_PlayerSoundCollision::NewImpact(v * 0.2f, data.pos, this);
    if (v > 1100) {
        RQ_Control* who = data.whoDidIt.get();
        const bool wasAlive = live() > 0;
        // Damage starts at about 25, not at 0, since smaller impacts never get here: 1100 gives
        // 200 / 800, or 25, 1300 gives 50, and 1700 or more gives the full 100.
        const float damage = eng::Clamp01((v - 900) / 800) * 100;
        // Only the hit that kills earns the kill: hits on a body already dead credit nobody.
        if (MinusLive(data.pos, damage, who) && wasAlive && who) who->AddKill(this);
    }
}

// ---- the physics step ---------------------------------------------------------------------------

void RQ_PlayerControl::OnFixedStep() {
    RQ_PlayerPhysics* ph = physics.get();
    if (!parent_control) {
        if (ph) ph->DoRaycast();
        if (RQ_InputControl* in = input.get())
            if (RQ_Cam* rig = in->cam.get()) cur_cam_dir = rig->GetCamDir();
        UpBodyInfo();
        if (RQ_PlayerEnterTo* e = enterTo.get()) e->UpEnterTo();
        // UpEnterTo may have seated the person during this very step. The parent test above is not
        // repeated, so the body physics still finishes the step.
        if ((ph = physics.get())) ph->UpdateBodyPhysics();
    }
    RQ_RagDoll* r = ragdoll.get();
    // Runs on foot and seated alike, with a null parent on foot. Its result tells FeedCamera
    // whether to follow the hips.
    const bool used = r && r->FixedUpdatePreCam(parent_control.get());
    FeedCamera(used);
}

void RQ_PlayerControl::FeedCamera(bool ragdollUsed) {
    Vec3 pos = body_pos;
    Quat rot = body_rot;
    RQ_RagDoll* r = ragdoll.get();
    eng::Transform* hips = r ? r->Hips.get() : nullptr;
    RQ_Control* parent = parent_control.get();
    // The camera follows the first source that applies: the hips while limp or leaving a car, then
    // the parent car, then the person's own body. The hips come first because the animation or the
    // ragdoll carries the person away from the car while it is still the parent.
    if (hips && (ragdollUsed || carState == CarState::StartCarExit || carState == CarState::StartExit_Window)) {
        pos = hips->position() - Vec3(0, 1, 0);
        rot = transform()->rotation();
    } else if (parent) {
        pos = parent->body_pos;
        rot = parent->body_rot;
    }
    // While there is a parent, the car holds the input that SetParentControl handed over, so the
    // rig is found there even when the hips give the position.
    RQ_InputControl* in = parent ? parent->input.get() : input.get();
    if (in && in->cam) in->ApplyCam(pos, rot);
}

// ---- the frame ----------------------------------------------------------------------------------

void RQ_PlayerControl::OnUpdate() {
    RQ_Control::OnUpdate();
    if (eng::Animator* a = animator.get()) {
        const RQ_RagDoll* r = ragdoll.get();
        // Entering, leaving and standing up must play on even off screen: carState moves on when
        // the animation ends, and a culled animator would leave the person stuck halfway.
        const bool keep = carState == CarState::CarStartEnter || carState == CarState::StartCarExit ||
                          carState == CarState::StartExit_Window || (r && !r->isAnimStandUpEnd);
        a->cullingMode = keep ? eng::AnimatorCullingMode::AlwaysAnimate : eng::AnimatorCullingMode::CullCompletely;
    }
    if (RQ_InputControl* in = input.get())
        if (RQ_Cam* rig = in->cam.get()) rig->is_auto_yaw_rotate = !in->lastFromMouse;
}

void RQ_PlayerControl::OnLateUpdate() {
    // The body-impact sounds are kept to people near a player camera.
    distToCam = RQ_Game_Camera::GetMinDist(body_pos);
}

// ---- states -------------------------------------------------------------------------------------

void RQ_PlayerControl::ResetAll(const std::string& animBool) {
    beginJumpTime = 0;
    if (RQ_RagDoll* r = ragdoll.get()) {
        if (r->isUsed() || r->is_faint()) r->ForceReset();
    }
    if (eng::Animator* a = animator.get()) {
        a->SetInteger("RagDoll_Up", 0);
        // All five are cleared before the wanted one is set, because animBool may itself be in
        // this list, as "ForceIde" and "CarIn" are.
        for (const char* b : {"ForceIde", "CarEnter", "CarIn", "CarExit", "FlyDown"}) a->SetBool(b, false);
        if (!animBool.empty()) a->SetBool(animBool, true);
    }
    if (RQ_PlayerPhysics* ph = physics.get()) ph->ForceReset();
    SetMoveToPoint(false, Vec3::Zero(), 0);
}

void RQ_PlayerControl::ExitFromParent() {
    // A seated person only starts the exit animation here and stays the car's child until
    // CarEnterOrExit_AnimFinish detaches it.
    if (carState == CarState::InCar) {
        SetAnimBool("CarExit", true);
        carState = CarState::StartCarExit;
        return;
    }
    ResetAll("ForceIde");
}

bool RQ_PlayerControl::ParentSayNeedExit() {
    if (carState != CarState::InCar) return false;
    ExitFromParent();
    return true;
}

void RQ_PlayerControl::ContolFallDown() {
    if (!isInputFromUser()) return;
    if (RQ_PlayerPhysics* ph = physics.get()) ph->ToHospital();
}

void RQ_PlayerControl::SetParentControl(RQ_Control* newParent) {
    RQ_Control* old = parent_control.get();
    if (newParent == this || newParent == old) return;
    if (old && !newParent) {
        // On leaving, the input comes back from the car while the old parent is still known. The
        // body's forces are then reset, and the facing is taken from a freshly read rotation.
        if (RQ_InputControl* carInput = old->input.get()) carInput->SetCurrent(this);
        if (eng::Body* b = body.get()) RQ_Zelqa_Help::ResetForces(b);
        UpBodyInfo();
        cur_dir = FlatForward(body_rot);
        carState = CarState::None;
    }
    RQ_Control::SetParentControl(newParent);
    // Follows the parent actually stored after the base call, not the one requested.
    SetBodyAsTrigger(parent_control.get() != nullptr);
    if (newParent) {
        RQ_PlayerEnterTo* e = enterTo.get();
        if (e) e->InitInterPos(newParent);
        // The caller picks the way in through carState: UpEnterTo sets CarStartEnter first to get
        // the animation. In any other state the person is seated at once.
        if (carState == CarState::CarStartEnter) {
            SetAnimBool("CarEnter", true);
        } else {
            ResetAll("CarIn");
            carState = CarState::InCar;
            // Must come after InitInterPos, which stamps the current time. Zero makes
            // RQ_PlayerEnterTo::OnLateUpdate skip the blend and take the seat pose directly.
            if (e) e->enter_to_control_time = 0;
        }
        // Ends the approach, so UpEnterTo no longer walks the person to this car after it gets
        // out.
        if (e) e->enter_to_control = nullptr;
        newParent->SetMoveToPoint(false, Vec3::Zero(), 0);
        if (RQ_InputControl* in = input.get()) in->SetCurrent(newParent);
    }
    SetMoveToPoint(false, Vec3::Zero(), 0);
}

void RQ_PlayerControl::CarEnterOrExit_AnimFinish() {
    RQ_InputControl* camInput = nullptr;
    // Called only after SetParentControl(nullptr), which brings the input, and with it the camera
    // rig, back to the person.
    auto blendCam = [&] {
        camInput = input.get();
        if (camInput)
            if (RQ_Cam* rig = camInput->cam.get()) rig->ApplyBlend(300, true, true);
    };
    switch (carState) {
        case CarState::CarStartEnter:
            carState = CarState::InCar;
            break;
        case CarState::StartCarExit:
            SetParentControl(nullptr);
            blendCam();
            break;
        case CarState::StartExit_Window:
            // The car's speed is saved for the ragdoll before detaching, because SetParentControl
            // resets the body's forces. Ragdoled() comes last, when the person is free of the car.
            if (RQ_RagDoll* r = ragdoll.get())
                if (RQ_PlayerPhysics* ph = physics.get()) r->velocity_when_ragdolled = ph->carLinearWhenStartExitWindow;
            SetParentControl(nullptr);
            if (RQ_RagDoll* r = ragdoll.get()) r->Ragdoled();
            blendCam();
            break;
        case CarState::None:
        case CarState::InCar:
            // Detaches a person still seated; on foot the call returns at once, since the parent
            // is already null.
            SetParentControl(nullptr);
            break;
    }
}

QV_COMPONENT(RQ_PlayerControl);
