/*
 * Takes a pooled actor through one outing, from being enabled at a pose to going back to its pool.
 * Init must come first, as it finds the control the other methods work on. EnalbeHuman and
 * EnalbeCar both go through BaseEnable, which stops old motion and restarts the despawn clock.
 * OnUpdate then asks isNeedFinita and calls Disable, which empties the seats, tells the spawner
 * and frees the record.
 */
#include "ai/RQ_TrafficItem.h"

#include "ai/RQ_AI.h"
#include "ai/RQ_TrafficSpawner.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Body.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_RandomView.h"

void RQ_TrafficItem::Init(RQ_ControlArray::Type setType) {
    control = object()->GetComponent<RQ_Control>();
    ourType = setType;
    // Cars get no input of their own here; a pooled driver brings his along in EnalbeCar.
    if (ourType == RQ_ControlArray::Type::Human) {
        RQ_InputControl* in = object()->AddComponent<RQ_InputControl>();
        in->type = RQ_InputControl::Type::Ai;
        ourInput = in;
    }
}

void RQ_TrafficItem::EnalbeHuman(eng::Vec3 setPos, eng::Quat setRot) {
    RQ_Control* c = control.get();
    if (RQ_InputControl* in = ourInput.get(); in && c) {
        in->SetCurrent(c);
        if (RQ_AI* ai = in->ai.get()) ai->InitAiHumanTraffic();
    }
    // Every second pedestrian walks the other way.
    const bool turn = !lastBack;
    // Static, so the alternation runs across all pedestrians: the first one enabled is turned by
    // 180 degrees, the second keeps its rotation.
    lastBack = !lastBack;
    if (turn) setRot = setRot * eng::Quat::Euler(0, 180, 0);
    transform()->SetPositionAndRotation(setPos, setRot);
    BaseEnable();
}

void RQ_TrafficItem::EnalbeCar(RQ_TrafficItem* human, eng::Vec3 setPos, eng::Quat setRot) {
    if (human) human->BaseEnable();
    BaseEnable();
    RQ_CarControl* car = control ? control->ToCar() : nullptr;
    // Without a human the car is still placed below, just with nobody at the wheel; RQ_Spawn parks
    // cars this way.
    if (human && car)
        if (RQ_Control* driver = human->control.get()) {
            driver->SetParentControl(car);
            if (RQ_InputControl* in = human->ourInput.get()) {
                in->SetCurrent(car);
                if (RQ_AI* ai = in->ai.get()) ai->InitAiCarTraffic();
            }
        }
    if (!car) return;
    // The height offset is rotated with the car, so on a slope it lifts along the car's own up
    // axis and not straight up.
    transform()->SetPositionAndRotation(setPos + setRot * eng::Vec3(0, car->buttomY, 0), setRot);
    // Put down elsewhere: the tyres must not pull back towards where the car last stood.
    if (RQ_CarPh* ph = car->ph_car.get()) ph->WasMovedResetForces();
    car->FixIt();
    car->WakeUpBody();
}

void RQ_TrafficItem::BaseEnable() {
    RQ_Control* c = control.get();
    if (c)
        if (eng::Body* b = c->body.get()) {
            b->SetVelocity(eng::Vec3::Zero());
            b->SetAngularVelocity(eng::Vec3::Zero());
        }
    object()->SetActive(true);
    if (c) c->angry_level = RQ_mRandom::Range(0.0f, 0.2f);
    // Without this restart, an actor that had rested in the pool would bring an old time along and
    // could be despawned at its first distant check.
    last_time_ok = RQ_Zelqa_Time::GameThisFrame;
    MinDist = RQ_TrafficSpawner::GetMinDist(ourType);
    for (eng::Component* comp : object()->components())
        if (auto* view = dynamic_cast<RQ_RandomView*>(comp)) {
            view->ChangeView();
            break;
        }
    if (auto* person = dynamic_cast<RQ_PlayerControl*>(c)) person->ResetAll("ForceIde");
}

void RQ_TrafficItem::Disable() {
    object()->SetActive(false);
    if (RQ_Control* c = control.get()) {
        // Seated pooled drivers go back too; a child that cannot be unseated is dropped from the
        // list so the loop always ends.
        while (!c->child_controls.empty()) {
            RQ_Control* child = c->child_controls.front().get();
            if (!child) {
                c->child_controls.erase(c->child_controls.begin());
                continue;
            }
            child->object()->SetActive(false);
            child->SetParentControl(nullptr);
            if (!c->child_controls.empty() && c->child_controls.front().get() == child)
                c->child_controls.erase(c->child_controls.begin());
            // The child's own Disable unseats its occupants in turn and returns it to its spawner
            // and pool. A child without a record is only unseated and switched off.
            if (auto* item = child->object()->GetComponent<RQ_TrafficItem>()) item->Disable();
        }
    }
    if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(ourType)) s->minusOne(this);
    if (RQ_ControlArray* pool = RQ_ControlArray::byType(ourType)) pool->ToFreeArr(this);
}

void RQ_TrafficItem::OnUpdate() {
    if (holdNotBackToCach) return;
    RQ_Control* c = control.get();
    // Seated actors are left alone here because they go back with their vehicle in Disable.
    if (!c || c->parent_control || c->isInputFromUser()) return;
    if (RQ_InputControl* in = c->input.get())
        if (RQ_AI* ai = in->ai.get(); ai && ai->isAiRacing()) return;
    if (isNeedFinita()) Disable();
}

bool RQ_TrafficItem::isNeedFinita() {
    RQ_Control* c = control.get();
    if (!c) return false;
    const float d = RQ_Game_Camera::GetMinDist(c->body_pos);
    // With MinDist 60, a is 90: up to 90 m the clock is refreshed, and beyond 180 m the actor goes
    // after 800 ms. In between, f must be below 0.5 and the distance above a + a * f, so f 0.2
    // means beyond 108 m, for more than 3000 ms.
    const float a = 1.5f * MinDist;
    const float now = RQ_Zelqa_Time::GameThisFrame;
    if (d <= a) {
        last_time_ok = now;
        return false;
    }
    if (d > 2 * a) return now - last_time_ok > 800;
    const float f = RQ_Game_Camera::GetDot01(c->body_pos);
    return f < 0.5f && d > a + a * f && now - last_time_ok > 3000;
}

QV_COMPONENT(RQ_TrafficItem);
