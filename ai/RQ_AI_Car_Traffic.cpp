/*
 * Drives a traffic car by passing on what its companion component has worked out. OnUpdate writes
 * throttle and brakes into the input, while OnFixedStep gives the target point to the car. The
 * companion is added in OnCreate and destroyed in OnDestroy, so it lives no longer than this
 * driver.
 */
#include "ai/RQ_AI_Car_Traffic.h"

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_CalcMoveToAndSpeed.h"
#include "ai/RQ_TrafficSpawner.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

using But = RQ_InputControl::But;

void RQ_AI_Car_Traffic::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    calc_move_to = object()->AddComponent<RQ_CalcMoveToAndSpeed>();
}

void RQ_AI_Car_Traffic::OnDestroy() {
    if (RQ_CalcMoveToAndSpeed* c = calc_move_to.get(); c && !c->IsDestroyed())
        if (eng::World* w = object()->world()) w->Destroy(c);
    calc_move_to = nullptr;
    trassa = nullptr;
}

void RQ_AI_Car_Traffic::OnUpdate() {
    // Asked again each frame until the car spawner exists and has a route to give.
    if (!trassa)
        if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Car)) trassa = s->FirstTrassa();
    RQ_InputControl* in = input.get();
    const RQ_CalcMoveToAndSpeed* c = calc_move_to.get();
    if (!in || !c) return;
    // Steering input stays at zero because direction comes from the target point set in
    // OnFixedStep.
    in->SetValExternal(But::Car_Left, 0);
    in->SetValExternal(But::Car_Gaz, c->up);
    in->SetValExternal(But::Car_Tormoz, c->val_break);
    in->SetValExternal(But::Car_HandBreak, c->hand_break);
    if (RQ_Control* now = in->current.get())
        if (RQ_CarControl* car = now->ToCar()) car->add_fake_speed = 0;
}

void RQ_AI_Car_Traffic::OnFixedStep() {
    RQ_InputControl* in = input.get();
    const RQ_CalcMoveToAndSpeed* c = calc_move_to.get();
    RQ_Control* now = in ? in->current.get() : nullptr;
    // The target is a ground-plane point, so its y becomes world z.
    if (now && c) now->SetMoveToPoint(true, eng::Vec3(c->move_to.x, 0, c->move_to.y), 0);
}

QV_COMPONENT(RQ_AI_Car_Traffic);
