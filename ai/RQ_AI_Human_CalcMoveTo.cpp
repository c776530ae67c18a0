/*
 * Picks the point a pedestrian should walk to and leaves it in move_to until the next computation.
 * Step thins out the calls, and Compute takes position and heading from the current control,
 * builds the guide line and then chooses the point with one of the two helper components. Both
 * helpers are added in OnCreate and destroyed with this component.
 */
#include "ai/RQ_AI_Human_CalcMoveTo.h"

#include "ai/RQ_AI_CalcWayBlocks.h"
#include "ai/RQ_AI_RayTrace.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

using eng::Vec2;
using eng::Vec3;

void RQ_AI_Human_CalcMoveTo::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    ray_trace = object()->AddComponent<RQ_AI_RayTrace>();
    RQ_AI_CalcWayBlocks* way = object()->AddComponent<RQ_AI_CalcWayBlocks>();
    way->maxDist = kWayLength;
    wayBlocks = way;
}

void RQ_AI_Human_CalcMoveTo::OnDestroy() {
    eng::World* w = object()->world();
    if (!w) return;
    if (RQ_AI_RayTrace* r = ray_trace.get(); r && !r->IsDestroyed()) w->Destroy(r);
    if (RQ_AI_CalcWayBlocks* b = wayBlocks.get(); b && !b->IsDestroyed()) w->Destroy(b);
    ray_trace = nullptr;
    wayBlocks = nullptr;
}

void RQ_AI_Human_CalcMoveTo::OnUpdate() {
    Step();
    if (isDrawDebug) DrawDebug();
}

void RQ_AI_Human_CalcMoveTo::Step() {
    // The counter starts at 99 and ResetAll sets it to 10, so in both cases the next call passes
    // this test.
    if (++last_up_inex < 10) return;
    last_up_inex = 0;
    Compute();
}

void RQ_AI_Human_CalcMoveTo::Compute() {
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    RQ_AI_CalcWayBlocks* way = wayBlocks.get();
    RQ_AI_RayTrace* fan = ray_trace.get();
    if (!c || !way || !fan) return;
    const Vec3 p = c->transform()->position();
    const Vec3 f = c->transform()->rotation() * Vec3::Forward();
    car_pos = {p.x, p.z};
    const Vec2 flat{f.x, f.z};
    // A forward vector pointing almost straight up or down has no usable ground direction, so +z
    // stands in instead of normalizing a near-zero vector.
    car_dir = flat.SqrMagnitude() > 1e-12f ? flat.Normalized() : Vec2{0, 1};
    // Must come first: the steps below query the way for this position.
    way->Caclulate(car_pos, car_dir, false);
    if (way->InCorridor(car_pos)) {
        fan->DoRay(way->lines_offset, way->line_count, car_pos, car_dir);
        move_to = fan->GetBestPoint(car_pos, car_dir);
    } else {
        way->GetPointOnWayByOffset(kAheadOutside, move_to);
    }
    fan->wasUsed = true;
}

void RQ_AI_Human_CalcMoveTo::DrawDebug() const {
    if (const RQ_AI_CalcWayBlocks* way = wayBlocks.get()) way->DrawDebug();
    if (const RQ_AI_RayTrace* fan = ray_trace.get(); fan && fan->wasUsed) fan->DrawDebug(car_pos);
}

QV_COMPONENT(RQ_AI_Human_CalcMoveTo);
