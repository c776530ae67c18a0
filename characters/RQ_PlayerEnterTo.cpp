/*
 * Holds one approach at a time in enter_to_control and enter_to_control_time. EnterToControl picks
 * a car and InitInterPos records its door point; UpEnterTo then steers the person there on every
 * physics step, until it hands over to RQ_PlayerControl::SetParentControl. That call runs
 * InitInterPos again, so the same time field first measures the age of the approach and then the
 * progress of the seat blend done in OnLateUpdate.
 */
#include "characters/RQ_PlayerEnterTo.h"

#include <cmath>
#include <vector>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_RagDoll.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarDoor.h"

using eng::Vec3;

namespace {

// The first transform named name in the tree under t (t itself first, then depth first in order).
eng::Transform* FindInTree(eng::Transform* t, std::string_view name) {
    if (t->object()->name == name) return t;
    for (eng::Transform* c : t->children())
        if (eng::Transform* f = FindInTree(c, name)) return f;
    return nullptr;
}

}  // namespace

void RQ_PlayerEnterTo::Init() {
    tr_when_entered.Reset();
    player = object()->GetComponent<RQ_PlayerControl>();
    RQ_PlayerControl* p = player.get();
    ragdoll = p ? p->ragdoll.get() : object()->GetComponent<RQ_RagDoll>();
    body = object()->GetComponent<eng::Body>();
}

RQ_Control* RQ_PlayerEnterTo::CanInterTo() {
    RQ_PlayerControl* p = player.get();
    if (!p) return nullptr;
    const Vec3 me = transform()->position();
    RQ_Control* best = nullptr;
    // Starting at the search limit makes one comparison do both jobs: a car at exactly 8 m is out
    // of reach, and of two equally near cars the first in the list wins.
    float bestD = kSearchDist;
    for (const auto& r : RQ_Control::controls) {
        RQ_Control* c = r.get();
        if (!c || c == p || c->IsDestroyed() || !c->ToCar() || c->isLocked || c->parent_control ||
            !c->IsActiveAndEnabled())
            continue;
        const float d = Vec3::Distance(c->body_pos, me);
        if (d < bestD) {
            best = c;
            bestD = d;
        }
    }
    return best;
}

void RQ_PlayerEnterTo::InitInterPos(RQ_Control* car) {
    // The door point is looked up only for a new car. Without "Enter_Left" the seat is 1 m above
    // the car's origin and no approach is set, though a person seated directly still uses that
    // point.
    if (car && car != enter_to_control.get()) {
        enter_pos_in_vehice = Vec3(0, 1, 0);
        if (eng::Transform* door = FindInTree(car->transform(), "Enter_Left")) {
            enter_pos_in_vehice = door->localPosition();
            enter_to_control = car;
        }
    }
    // Stamped for a car already approached too, so the blend counts from the moment of getting in
    // and not from the start of the walk.
    enter_to_control_time = RQ_Zelqa_Time::Game();
    tr_when_entered = RQ_Zelqa_Help::GetGlobalTr(transform());
}

void RQ_PlayerEnterTo::ResetInterTo() {
    enter_to_control = nullptr;
    enter_to_control_time = 0;
    if (RQ_PlayerControl* p = player.get()) p->SetMoveToPoint(false, Vec3::Zero(), 0);
}

void RQ_PlayerEnterTo::EnterToControl() {
    RQ_PlayerControl* p = player.get();
    if (!p) return;
    RQ_RagDoll* r = ragdoll.get();
    if (!enter_to_control && (!r || r->isNotUsed())) {
        RQ_Control* car = CanInterTo();
        if (!car) {
            eng::Log::Error("Control returned null in CanInterTo()");
            return;
        }
        InitInterPos(car);
        RQ_Weapone* sel = p->selectWeapone.get();
        if (!sel) {
            eng::Log::Error("Player or selectWeapone is null");
            return;
        }
        if (sel->isDefWeapone()) return;
        if (p->weapones.empty()) {
            eng::Log::Error("player.weapones is null or empty");
            return;
        }
        for (const auto& w : p->weapones)
            if (RQ_Weapone* d = w.get(); d && d->isDefWeapone()) {
                p->SetSelectWeapone(d);
                break;
            }
        return;
    }
    // A second press soon after the first is ignored: for an approach begun at 2000 ms, a press at
    // 2400 does nothing and one at 2501 cancels.
    if (RQ_Zelqa_Time::Game() - enter_to_control_time > kCancelAfterMs) ResetInterTo();
}

void RQ_PlayerEnterTo::UpEnterTo() {
    RQ_Control* car = enter_to_control.get();
    RQ_PlayerControl* p = player.get();
    if (!car || !p) return;
    if (RQ_RagDoll* r = ragdoll.get(); r && r->isRagdolled) {
        enter_to_control = nullptr;
        p->SetMoveToPoint(false, Vec3::Zero(), 0);
        return;
    }
    // Pushing the stick to 0.6 or more also cancels, but only after the same 500 ms, so a stick
    // still held at the key press does not end the approach at once. EnterToControl takes its
    // cancel branch here, as a target is set and the time is up.
    if (RQ_Zelqa_Time::Game() - enter_to_control_time > kCancelAfterMs)
        if (RQ_InputControl* in = p->input.get();
            in && (std::fabs(in->GetHorizontal()) >= 0.6f || std::fabs(in->GetVertical()) >= 0.6f)) {
            EnterToControl();
            return;
        }
    // Worked out anew on each step, so the person keeps heading for the door when the car moves or
    // turns.
    const Vec3 door = car->body_pos + car->body_rot * enter_pos_in_vehice;
    const Vec3 me = transform()->position();
    if (RQ_Zelqa_Help::xz(door - me).Magnitude() >= kArriveDist) {
        p->SetMoveToPoint(true, door, 0);
        return;
    }
    p->SetMoveToPoint(false, Vec3::Zero(), 0);
    // The approach stays set while the seat is taken, so the test repeats on the next steps until
    // the occupant is out.
    if (!isFreeAndCanEnter()) return;
    if (RQ_CarDoor* d = car->object()->GetComponentInChildren<RQ_CarDoor>()) d->StartOpen(true);
    // Must be set before SetParentControl, which reads it to choose the getting-in animation over
    // instant seating.
    p->carState = RQ_PlayerControl::CarState::CarStartEnter;
    p->SetParentControl(car);
}

bool RQ_PlayerEnterTo::isFreeAndCanEnter() {
    RQ_Control* car = enter_to_control.get();
    if (!car) return false;
    // Walks a copy, so the loop does not depend on the car's list staying unchanged while people
    // are told to leave.
    const std::vector<eng::Ref<RQ_Control>> seated = car->child_controls;
    for (const auto& r : seated)
        if (auto* pc = dynamic_cast<RQ_PlayerControl*>(r.get()); pc && pc->carState == RQ_PlayerControl::CarState::InCar)
            pc->ExitFromParent();
    // An occupant just told to leave is still a child until its exit animation ends, so this
    // normally answers false at first. Later calls do not ask it again, because its carState is no
    // longer InCar.
    for (const auto& r : car->child_controls)
        if (r.get()) return false;
    return true;
}

void RQ_PlayerEnterTo::OnLateUpdate() {
    RQ_PlayerControl* p = player.get();
    RQ_Control* car = p ? p->parent_control.get() : nullptr;
    if (!car) return;
    if (eng::Body* b = body.get()) RQ_Zelqa_Help::ResetForces(b);
    // A start time of 0 (seated without animation) takes the seat pose at once, even in the first
    // 700 ms of a run.
    const float alpha =
        enter_to_control_time > 0 ? (RQ_Zelqa_Time::Game() - enter_to_control_time) / kSeatBlendMs : 1.0f;
    eng::Transform* ct = car->transform();
    RQ_Zelqa_Node::mTr target;
    target.pos = ct->position() + ct->rotation() * enter_pos_in_vehice;
    target.rot = ct->rotation();
    target.scale = Vec3::One();
    // For a blend begun at 5000 ms, alpha is 0.5 at 5350 and the seat pose holds from 5700 on. The
    // start pose is fixed in the world, while the target follows the car on each frame.
    RQ_Zelqa_Help::SetGlobalTr(transform(), alpha >= 1 ? target : tr_when_entered.Blend(alpha, target));
}

QV_COMPONENT(RQ_PlayerEnterTo);
