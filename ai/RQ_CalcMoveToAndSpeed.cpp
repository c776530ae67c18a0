#include "ai/RQ_CalcMoveToAndSpeed.h"

#include <algorithm>
#include <cmath>

#include "ai/RQ_AI.h"
#include "players/RQ_Control.h"
#include "players/RQ_ControlTriggers.h"
#include "players/RQ_InputControl.h"

using eng::Vec2;
using eng::Vec3;

void RQ_CalcMoveToAndSpeed::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    wayBlocks = std::make_unique<RQ_CalcWayBlocks>();
    wayBlocks->input = input;
}

void RQ_CalcMoveToAndSpeed::OnEnable() { last_up_inex = 99; }

void RQ_CalcMoveToAndSpeed::OnDestroy() {
    if (wayBlocks) wayBlocks->Forget();
}

void RQ_CalcMoveToAndSpeed::OnUpdate() {
    UpdateMoveTo();
    UpSpeed();
    if (isDrawDebug) DrawDebug();
}

void RQ_CalcMoveToAndSpeed::UpdateMoveTo() {
    if (++last_up_inex < 10) return;
    last_up_inex = 0;
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (!c || !wayBlocks) return;
    const Vec3 p = c->transform()->position();
    Vec3 f = c->transform()->rotation() * Vec3::Forward();
    car_pos = {p.x, p.z};
    const Vec2 flat{f.x, f.z};
    car_dir = flat.SqrMagnitude() > 1e-12f ? flat.Normalized() : Vec2{0, 1};
    // Without a route or a chain the chain keeps the target it was last given: this one.
    wayBlocks->move_to = move_to;
    move_to = wayBlocks->Caclulate(car_pos, car_dir, std::fabs(c->body_linear.z) + 4);
}

void RQ_CalcMoveToAndSpeed::UpSpeed() {
    if (++count_waite_logik < 5) return;
    count_waite_logik = 0;
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    cur_speed = c ? c->body_linear.z : 0;
    val_break = 0;
    hand_break = 0;
    up = kCruise;
    UpForwardControls();
    if (up < 0.01f) {
        hand_break = 1;
        if (val_break < 0.6f) val_break = 0;
        up = 0;
    } else {
        up = std::clamp(up, 0.0f, 1.0f);
    }
    UpBendControls();
    val_break = std::clamp(val_break, 0.0f, 1.0f);
}

void RQ_CalcMoveToAndSpeed::UpBendControls() {
    RQ_InputControl* in = input.get();
    const RQ_Control* c = in ? in->current.get() : nullptr;
    if (!c || !wayBlocks) return;
    // The pose now: the one of the last target step may be nine frames old.
    const Vec3 p = c->transform()->position();
    const Vec3 f = c->transform()->rotation() * Vec3::Forward();
    const Vec2 flat{f.x, f.z};
    if (!(flat.SqrMagnitude() > 1e-12f)) return;
    const float limit = wayBlocks->SpeedForBends({p.x, p.z}, flat.Normalized(), kBendDecel);
    const float v = cur_speed;
    if (!(v > limit)) return;
    // Off the throttle, and on the brake the harder the more the car is too fast (the hand brake
    // stays as the vehicle ahead left it: at this speed it is off).
    up = 0;
    val_break = std::max(val_break, (v - limit) / 3);
}

void RQ_CalcMoveToAndSpeed::UpForwardControls() {
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    RQ_ControlTriggers* t = c ? c->triggers.get() : nullptr;
    if (!t) return;
    float d = 0;
    if (!t->GetForwardNear(d)) return;
    const float v = cur_speed;
    const float b = std::max(d - 5, 0.0f);
    if (!(b < 0.8f * std::fabs(v) + 5)) return;
    up = up * b / 6;
    if (v > 1)
        val_break = std::pow(std::max(1 - b / 6, 0.0f), 0.75f);
    else
        hand_break = 1 - std::fabs(v);
}

void RQ_CalcMoveToAndSpeed::DrawDebug() const {
    if (wayBlocks) wayBlocks->DrawDebug();
}

QV_COMPONENT(RQ_CalcMoveToAndSpeed);
