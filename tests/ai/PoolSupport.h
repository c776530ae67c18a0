#pragma once
// The actor pools' surroundings for the pool and spawner tests: the "Created" parents the pools put
// their actors under, a pool of templates made live in one step, and the traffic switched off.
#include <vector>

#include "ai/RQ_ControlArray.h"
#include "ai/RQ_TrafficSpawner.h"
#include "platform/core/World.h"
#include "vehicles/RQ_Created.h"

namespace ai_test {

inline RQ_Created* MakeCreated(eng::World& w) {
    eng::SceneObject* created = w.CreateObject("Created");
    auto* c = created->AddComponent<RQ_Created>();
    c->Cars = w.CreateObject("Cars", created->transform())->transform();
    c->Humans = w.CreateObject("Humans", created->transform())->transform();
    return c;
}

// The pool is filled while inactive so it starts with every template in place.
inline RQ_ControlArray* MakePool(eng::World& w, RQ_ControlArray::Type kind, const std::vector<RQ_Control*>& templates) {
    eng::SceneObject* o = w.CreateObject(kind == RQ_ControlArray::Type::Car ? "Car Pool" : "Human Pool");
    o->SetActive(false);
    auto* p = o->AddComponent<RQ_ControlArray>();
    p->type = kind;
    for (RQ_Control* t : templates) p->controls.push_back(t);
    o->SetActive(true);
    return p;
}

// Switches the scene's traffic spawners off, for runs about something else than the traffic;
// gives them back so a test can switch them on again.
inline std::vector<RQ_TrafficSpawner*> StopTraffic(eng::World& w) {
    std::vector<RQ_TrafficSpawner*> spawners = w.FindObjectsOfType<RQ_TrafficSpawner>();
    for (RQ_TrafficSpawner* s : spawners) s->SetEnabled(false);
    return spawners;
}

}  // namespace ai_test
