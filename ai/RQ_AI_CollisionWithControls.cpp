/*
 * Scans the other controls and sums them up as a side push, a speed factor and obstacle lines for
 * the look-ahead. UpdateIt resets the first two on each pass and refreshes the own boxes once
 * before the loop, because CaclSides tests neighbours against them.
 */
#include "ai/RQ_AI_CollisionWithControls.h"

#include <algorithm>
#include <cmath>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

using eng::Vec2;
using eng::Vec3;

namespace {
Vec2 Xz(Vec3 v) { return {v.x, v.z}; }
}  // namespace

void RQ_AI_CollisionWithControls::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    move_to = object()->GetComponent<RQ_AI_Car_CalcMoveTo>();
}

void RQ_AI_CollisionWithControls::UpdateIt() {
    to_left = 0;
    to_up = 1;
    RQ_InputControl* in = input.get();
    RQ_Control* own = in ? in->current.get() : nullptr;
    if (!own) return;
    RQ_AI* slot = in->ai.get();
    const bool racer = slot && slot->isAiRacing();
    RQ_AI_Car_CalcMoveTo* sink = move_to.get();
    const Vec2 h = Xz(own->body_dir).Normalized();
    const float v = own->body_linear.z;
    const float g = Xz(own->body_linearW).Magnitude();
    own->bbox.Update();
    own->bbox_h.Update();
    // By index: nothing below adds or removes controls, and no copy is made every step.
    for (size_t i = 0; i < RQ_Control::controls.size(); ++i) {
        RQ_Control* other = RQ_Control::controls[i].get();
        if (!other || other == own || other->IsDestroyed() || !other->IsActiveAndEnabled()) continue;
        if (!other->isConllisionValid() || other->parent_control.get()) continue;
        const Vec3 d3 = other->body_pos - own->body_pos;
        const float dist = d3.Magnitude();
        const Vec2 u = dist > 0 ? Xz(d3 / dist) : Vec2();
        const float dot = Vec2::Dot(u, h);
        // The cross product is negative for a neighbour on the left: heading (0, 1) and direction
        // (-1, 0) give -1.
        if (dist < 10) CaclSides(own, other, u.x * h.y - u.y * h.x, dot, dist);
        if (!(dot > 0.3f) || !sink) continue;
        // A racer skips vehicles at least as fast as itself, since it is not catching up with
        // them.
        if (racer && !(g - Xz(other->body_linearW).Magnitude() > 0)) continue;
        // At 20 m and 10 m/s this is about 4, twice the time needed to cover the gap; the 0.01
        // avoids dividing by zero at standstill.
        const float mul = racer ? dist / (std::fabs(v) + 0.01f) * 2 : 0.0f;
        // Copies, so that the forward shift does not alter the other vehicle's own boxes.
        RQ_CarLines2D plain = other->temp_bbox;
        RQ_CarLines2D wide = other->temp_offset_bbox;
        plain.car = other;
        wide.car = other;
        plain.mul_linear = mul;
        wide.mul_linear = mul;
        plain.Update();
        wide.Update();
        for (int i = 0; i < 4; ++i) sink->AddLine(plain.lines[i], wide.lines[i]);
    }
}

void RQ_AI_CollisionWithControls::CaclSides(RQ_Control* own, RQ_Control* other, float cross, float dot, float dist) {
    other->bbox.Update();
    if (std::fabs(cross) > 0.2f && own->bbox.Intersection(other->bbox))
        to_left = std::clamp(to_left + (cross < 0 ? 1.0f : -1.0f), -1.0f, 1.0f);
    const float a = own->angry_level;
    if (dot > 0.5f && a < 0.9f && own->bbox_h.Intersection(other->bbox)) {
        // Higher angry_level brakes later and less: at 6 m a level of 0.3 gives 0, 0.6 gives 0.6 +
        // 0.4 * 2 / 4 = 0.8, and 0.8 gives 1.
        float d = 0, e = 8;
        if (a > 0.7f) d = 0.6f, e = 3;
        else if (a > 0.5f) d = 0.6f, e = 4;
        const float t = std::min(1.0f, d + (1 - d) * std::max(dist - e, 0.0f) / e);
        // The nearest trouble counts: the slowest factor of every vehicle in the way.
        to_up = std::min(to_up, t);
    }
}

QV_COMPONENT(RQ_AI_CollisionWithControls);
