/*
 * Manages the driver components through three handles. Lookups go through Live, so a destroyed
 * driver counts as none and the next Init call makes a new one. The Init methods return a live
 * driver of their own kind, or clear the slot with DeInitAll before adding one. CurrentChanged
 * uses the same calls to swap or drop a traffic driver when the input's control changes.
 */
#include "ai/RQ_AI.h"

#include "ai/RQ_AI_Car_Traffic.h"
#include "ai/RQ_AI_Human_Traffic.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "characters/RQ_PlayerControl.h"
#include "platform/core/World.h"
#include "platform/render/Debug.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

void RQ_AI::OnCreate() { input = object()->GetComponent<RQ_InputControl>(); }

RQ_AI_Racing* RQ_AI::GetAiRacing() const { return Live(racing); }
RQ_AI_Car_Traffic* RQ_AI::GetAiCarTraffic() const { return Live(car_traffic); }
RQ_AI_Human_Traffic* RQ_AI::GetAiHumanTraffic() const { return Live(human_traffic); }

void RQ_AI::DestroyDriver(eng::Component* c) {
    if (!c) return;
    if (eng::World* w = c->object()->world()) w->Destroy(c);
}

RQ_AI_Racing* RQ_AI::InitAIRace() {
    if (RQ_AI_Racing* r = GetAiRacing()) return r;
    DeInitAll();
    racing = object()->AddComponent<RQ_AI_Racing>();
    return racing.get();
}

RQ_AI_Car_Traffic* RQ_AI::InitAiCarTraffic() {
    if (RQ_AI_Car_Traffic* t = GetAiCarTraffic()) return t;
    DeInitAll();
    car_traffic = object()->AddComponent<RQ_AI_Car_Traffic>();
    return car_traffic.get();
}

RQ_AI_Human_Traffic* RQ_AI::InitAiHumanTraffic() {
    if (RQ_AI_Human_Traffic* h = GetAiHumanTraffic()) {
        // A live driver is kept, so its state survives and only a new target is forced.
        h->ForceNextTarget();
        return h;
    }
    DeInitAll();
    human_traffic = object()->AddComponent<RQ_AI_Human_Traffic>();
    return human_traffic.get();
}

void RQ_AI::DeInitRacing() {
    DestroyDriver(GetAiRacing());
    // Clearing the handle empties the slot at once, whenever the destruction itself takes effect.
    racing = nullptr;
}

void RQ_AI::DeInitAll() {
    DeInitRacing();
    DestroyDriver(GetAiCarTraffic());
    DestroyDriver(GetAiHumanTraffic());
    car_traffic = nullptr;
    human_traffic = nullptr;
}

RQ_AI_Trassa* RQ_AI::GetTrassa() const {
    // The first live driver decides, even when its own route is null; the later ones are not asked
    // then.
    if (RQ_AI_Racing* r = GetAiRacing()) return r->trassa.get();
    if (RQ_AI_Car_Traffic* t = GetAiCarTraffic()) return t->trassa.get();
    if (RQ_AI_Human_Traffic* h = GetAiHumanTraffic()) return h->trassa.get();
    return nullptr;
}

void RQ_AI::CurrentChanged() {
    RQ_AI_Car_Traffic* driver = GetAiCarTraffic();
    if (!driver) return;
    RQ_InputControl* in = input.get();
    RQ_Control* now = in ? in->current.get() : nullptr;
    // Still in a car, or on an inactive object, the driver stays as it is.
    if ((now && now->ToCar()) || !driver->object()->activeInHierarchy()) return;
    if (now && dynamic_cast<RQ_PlayerControl*>(now)) {
        // This also destroys the traffic driver, through DeInitAll.
        InitAiHumanTraffic();
        return;
    }
    DeInitAll();
}

void RQ_AI::DebugDrawLine(eng::Vec2 a, eng::Vec2 b, eng::Color color) {
    // The y of a ground-plane point is the world z.
    eng::DebugLines::DrawLine({a.x, 5, a.y}, {b.x, 5, b.y}, color);
}

QV_COMPONENT(RQ_AI);
