/*
 * Holds the shared state and default behaviour of whatever an input can drive. Button events
 * arrive at EventButStart and EventButEnd and go on to CheckWeapone, which picks the weapon action
 * by whether the control is a car. MinusLive and AddLive change health through SetLive, which
 * keeps the time of death. UpBodyInfo copies the rigid body's state, and the velocity queries read
 * that copy, so they are as fresh as its last call. Several virtual steps do nothing here and
 * exist to be overridden.
 */
#include "players/RQ_Control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "characters/RQ_WeaponeSelect.h"
#include "frame/RQ_WaterSettings.h"
#include "library/RQ_Consts.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "players/RQ_Cam.h"
#include "vehicles/RQ_CarControl.h"

using But = RQ_InputControl::But;

RQ_Control::RQ_Control() = default;

// ---- lifecycle ----------------------------------------------------------------------------------

void RQ_Control::OnCreate() {
    controls.push_back(this);
    body = object()->GetComponent<eng::Body>();
    bbox = RQ_CarLines2D(this);
    bbox_h = RQ_CarLines2D(this);
    bbox_h.offset_h = 2;
    bbox_h.offset_w = RQ_CarLines2D().offset_w - 0.5f;
    temp_bbox = RQ_CarLines2D(this);
    temp_offset_bbox = RQ_CarLines2D(this);
    temp_offset_bbox.offset_w = 1.5f;
    temp_offset_bbox.offset_h = 1.5f;
    // A clone carries its template's name: pools, races and spawners compare names.
    std::string& n = object()->name;
    // The name is cut in place at the first bracket: "Bus(Clone)" becomes "Bus", while "Bus (2)"
    // keeps its trailing space.
    if (size_t cut = n.find('('); cut != std::string::npos) n.erase(cut);
}

void RQ_Control::OnStart() {}

void RQ_Control::OnDestroy() {
    // References that have already died are swept out in the same pass.
    std::erase_if(controls, [this](const eng::Ref<RQ_Control>& r) { return !r || r.get() == this; });
    // The driving input lets go, so that it keeps no listener that is about to be freed.
    if (RQ_InputControl* in = input.get(); in && in->current.get() == this) in->SetCurrent(nullptr);
}

// ---- listener -----------------------------------------------------------------------------------

void RQ_Control::EventButStart(But but, RQ_InputControl* in) {
    CheckWeapone(but, true);
    if (but == But::Camera && in)
        if (RQ_Cam* rig = in->cam.get()) rig->NextSlot();
}

void RQ_Control::EventButEnd(But but, RQ_InputControl*) { CheckWeapone(but, false); }

void RQ_Control::EventButChange(But, RQ_InputControl*) {}

// ---- overridable steps --------------------------------------------------------------------------

void RQ_Control::SetInputState(RQ_InputControl*) {}

bool RQ_Control::isConllisionValid() { return true; }

void RQ_Control::SetParentControl(RQ_Control* newParent) {
    // Past this check both sides are updated together, so a control stands in the child list of
    // the parent it names. A null parent only detaches.
    if (newParent == this || newParent == parent_control.get()) return;
    if (RQ_Control* old = parent_control.get())
        std::erase_if(old->child_controls, [this](const eng::Ref<RQ_Control>& r) { return r.get() == this; });
    parent_control = newParent;
    if (newParent) newParent->child_controls.push_back(this);
}

bool RQ_Control::ParentSayNeedExit() { return false; }

void RQ_Control::ContolFallDown() {}

bool RQ_Control::ParentAskCanIUseControl() { return false; }

// The base cannot steer, so a derived class that may receive this request has to override it.
void RQ_Control::SetMoveToPoint(bool, eng::Vec3, float) { throw std::runtime_error("Imp it"); }

void RQ_Control::OnFixedStep() {}

void RQ_Control::OnUpdate() {
    // Development: J throws the body up (3 m/s in one 1/60 s step).
    if (!RQ_Consts::accesToHidden() || !eng::Input::GetKeyDown('j')) return;
    // The 60 cancels against 1/60, leaving 3 * mass / FixedStep. The gain is therefore 3 m/s at
    // whatever step length: with 0.02 s the force is 150 times the mass.
    if (eng::Body* b = body.get())
        b->AddForce(eng::Vec3::Up() * (b->mass() * 3 * 60 * ((1.0f / 60.0f) / eng::Time::FixedStep())));
}

bool RQ_Control::LiveAfterLoss(int32_t live, float amount, int32_t& after) {
    if (!std::isfinite(amount)) return false;
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // The sum is done in double, which holds every int32_t exactly, and is clamped before the
    // cast, because casting an out-of-range value is undefined. 85 minus 12.9 gives 73.
    const double v = std::clamp(double(live) - std::trunc(double(amount)), lo, hi);
    after = int32_t(v);
    return true;
}

// Returns whether the control is dead afterwards. Health stops at 0: 85 minus 100 stores 0 and
// returns true. An amount that is no finite number leaves health alone and only reports the
// present state.
bool RQ_Control::MinusLive(eng::Vec3, float amount, RQ_Control*) {
    int32_t v;
    if (!LiveAfterLoss(_live, amount, v)) return _live <= 0;
    if (v < 0) v = 0;
    SetLive(v);
    return _live <= 0;
}

void RQ_Control::ExitFromParent() {}

void RQ_Control::OnLateUpdate() {}

bool RQ_Control::GetCanKill() { return _live > 0; }

void RQ_Control::CheckWeapone(But but, bool isStart) {
    const bool car = ToCar() != nullptr;
    const But fire = car ? But::Car_Fire : But::Human_Fire;
    const But wheel = car ? But::Car_Weapone : But::Human_Weapone;
    if (but == fire) {
        if (RQ_Weapone* w = selectWeapone.get()) {
            // The flag follows the button for as long as it is held, while Fire is called once per
            // press. It is set first, so Fire already finds it true.
            w->firePressed = isStart;
            if (isStart) w->Fire();
        }
        return;
    }
    if (but == wheel) {
        // The weapon selector stays visible while its button is held, since press and release both
        // come through here.
        if (RQ_InputControl* in = input.get())
            if (RQ_WeaponeSelect* ws = in->weaponeSelect.get()) ws->SetVisible(isStart, in);
        return;
    }
    if (but == But::Car_Nitro && car && isStart)
        if (RQ_Weapone* azot = GetWeapone(RQ_Weapone::Type::CarAzot)) azot->Fire();
}

void RQ_Control::WakeUpBody() {
    if (!isBodySleep) return;
    if (eng::Body* b = body.get()) b->WakeUp();
    // Clearing the flag here means CheckBodySleep sees no change on its next call and does not
    // stamp the time again.
    isBodySleep = false;
    timeChangeBodySleep = RQ_Zelqa_Time::GameThisFrame;
}

void RQ_Control::SetSelectWeapone(RQ_Weapone* w) {
    if (selectWeapone.get() == w) return;
    if (RQ_Weapone* prev = selectWeapone.get()) {
        prev->YouSelect(false);
        // A release event reaches only the weapon selected at that moment, so the old one must
        // have its trigger let go here or it would stay pressed.
        prev->firePressed = false;
    }
    // With a null request and no default weapon among those carried, the selection stays null.
    selectWeapone = w;
    if (w) {
        w->YouSelect(true);
        return;
    }
    // Nothing asked for: the default weapon (fists) takes over, without being told.
    for (const auto& r : weapones)
        if (RQ_Weapone* d = r.get(); d && d->isDefWeapone()) {
            selectWeapone = d;
            break;
        }
}

void RQ_Control::InitCameras(RQ_Cam*) {}

// ---- health and kills ---------------------------------------------------------------------------

void RQ_Control::SetLive(int32_t v) {
    if (v == _live) return;
    if (_live > 0 && v <= 0) timeLiveZero = RQ_Zelqa_Time::Game();
    else if (_live <= 0 && v > 0) timeLiveZero = 0;
    _live = v;
}

// False tells the caller that health was already full and nothing was added. Otherwise the sum is
// capped: 85 plus 30 gives 100.
bool RQ_Control::AddLive(int32_t amount) {
    if (_live >= 100) return false;
    SetLive(std::min(_live + amount, 100));
    return true;
}

// Runs on the control credited with the kill, so who_kill holds its latest victim here.
void RQ_Control::AddKill(RQ_Control* victim) {
    who_kill = victim;
    from_killed = nullptr;
    ++kill_count;
}

// ---- queries ------------------------------------------------------------------------------------

bool RQ_Control::isInputFromUser() const {
    const RQ_InputControl* in = input.get();
    return in && in->type == RQ_InputControl::Type::User;
}

// A control without an input is neither user-driven nor AI-driven, so this is not the opposite of
// isInputFromUser.
bool RQ_Control::isInputFromAI() const {
    const RQ_InputControl* in = input.get();
    return in && in->type == RQ_InputControl::Type::Ai;
}

bool RQ_Control::isParentInputFromUser() const {
    const RQ_Control* p = parent_control.get();
    return p && p->isInputFromUser();
}

RQ_CarControl* RQ_Control::ToCar() { return dynamic_cast<RQ_CarControl*>(this); }

RQ_Weapone* RQ_Control::GetWeapone(RQ_Weapone::Type t) const {
    for (const auto& r : weapones)
        if (RQ_Weapone* w = r.get(); w && w->type == t) return w;
    return nullptr;
}

std::string RQ_Control::GetName() const { return object()->name; }

bool RQ_Control::Intersection(RQ_Control*) const { return false; }

// ---- body cache ---------------------------------------------------------------------------------

void RQ_Control::UpBodyInfo() {
    eng::Body* b = body.get();
    if (!b) return;
    body_pos = b->position();
    // A seated control is exempt, since its parent carries it. ContolFallDown may move the body,
    // so the position is read again, and rotation and velocities are read only after it.
    if (body_pos.y < RQ_WaterSettings::fallDown && !parent_control) {
        ContolFallDown();
        body_pos = b->position();
    }
    body_rot = b->rotation();
    body_dir = body_rot * eng::Vec3::Forward();
    body_linearW = b->velocity();
    body_angularW = b->angularVelocity();
    // Turned into the control's own axes, z is the forward speed, negative when rolling backwards.
    body_linear = transform()->InverseTransformDirection(body_linearW);
    linM = body_linearW.Magnitude();
    angM = body_angularW.Magnitude();
}

// Adds the speed that spin gives a point away from the centre: turning at 2 rad/s about the up
// axis, a point 3 m along +z moves 6 m/s towards +x.
eng::Vec3 RQ_Control::GetBodyVelocityAtPointW(eng::Vec3 p) const {
    return body_linearW + eng::Vec3::Cross(body_angularW, p - body_pos);
}

eng::Vec3 RQ_Control::GetBodyVelocityAtPoint(eng::Vec3 local) const {
    return GetBodyVelocityAtPointW(body_pos + body_rot * local);
}

void RQ_Control::CheckBodySleep() {
    eng::Body* b = body.get();
    if (!b) return;
    const bool sleeping = b->IsSleeping();
    // Only a change is recorded, so timeChangeBodySleep tells since when the present state has
    // lasted.
    if (sleeping == isBodySleep) return;
    isBodySleep = sleeping;
    timeChangeBodySleep = RQ_Zelqa_Time::GameThisFrame;
}

QV_COMPONENT(RQ_Control);
