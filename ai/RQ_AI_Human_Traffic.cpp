/*
 * Walks a pedestrian by writing a constant forward value into the input each frame and handing
 * over the look-ahead's target each physics step. The pace is drawn anew at every enable, so a
 * reused object does not keep its old one. The look-ahead is added in OnCreate and destroyed in
 * OnDestroy.
 */
#include "ai/RQ_AI_Human_Traffic.h"

#include "ai/RQ_AI_Human_CalcMoveTo.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_TrafficSpawner.h"
#include "frame/RQ_mRandom.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

using But = RQ_InputControl::But;

void RQ_AI_Human_Traffic::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    calc_move_to = object()->AddComponent<RQ_AI_Human_CalcMoveTo>();
}

void RQ_AI_Human_Traffic::OnEnable() { DrawPace(); }

void RQ_AI_Human_Traffic::DrawPace() {
    moveSpeed = RQ_mRandom::Range(0.6f, 1.3f);
    // A draw of 96 or more replaces the walking pace drawn just above.
    if (RQ_mRandom::Range(0, 100) >= 96) moveSpeed = RQ_mRandom::Range(1.5f, 5.0f);
}

void RQ_AI_Human_Traffic::OnDestroy() {
    if (RQ_AI_Human_CalcMoveTo* c = calc_move_to.get(); c && !c->IsDestroyed())
        if (eng::World* w = object()->world()) w->Destroy(c);
    calc_move_to = nullptr;
    trassa = nullptr;
}

void RQ_AI_Human_Traffic::ResetAll() {
    if (RQ_AI_Human_CalcMoveTo* c = calc_move_to.get()) c->ResetAll();
}

void RQ_AI_Human_Traffic::OnUpdate() {
    if (!trassa)
        if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Human)) trassa = s->FirstTrassa();
    RQ_InputControl* in = input.get();
    if (!in) return;
    in->SetValExternal(But::Human_Run, 0);
    // A running pace exceeds 1 here, up to 5, while Human_Run stays at zero.
    in->SetValExternal(But::Human_Up, moveSpeed);
    in->SetValExternal(But::Human_Left, 0);
    in->SetValExternal(But::Car_HandBreak, 0);
    in->SetValExternal(But::Human_Down, 0);
}

void RQ_AI_Human_Traffic::OnFixedStep() {
    RQ_InputControl* in = input.get();
    const RQ_AI_Human_CalcMoveTo* c = calc_move_to.get();
    RQ_Control* now = in ? in->current.get() : nullptr;
    // Direction comes from this point alone, as the sideways input is zero; its y becomes world z.
    if (now && c) now->SetMoveToPoint(true, eng::Vec3(c->move_to.x, 0, c->move_to.y), 0);
}

QV_COMPONENT(RQ_AI_Human_Traffic);
