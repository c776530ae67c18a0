/*
 * Makes one attempt, on the first update, to create a Race object and start it on the referenced
 * marker.
 */
#include "ai/RQ_RaceStartAtLoad.h"

#include "ai/RQ_EventRace.h"
#include "ai/RQ_Race.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

void RQ_RaceStartAtLoad::OnUpdate() {
    if (started) return;
    // Set before the checks, so a missing marker is logged once and not on every frame.
    started = true;
    RQ_EventRace* marker = event.get();
    if (!marker) {
        eng::Log::Error("RaceStartAtLoad " + object()->name + ": no race event to start (field \"event\")");
        return;
    }
    if (RQ_Race::me) return;  // a race is already running
    eng::Log::Info("EventRace: Start Race");
    RQ_Race* race = object()->world()->CreateObject("Race")->AddComponent<RQ_Race>();
    race->Init(marker);
}

QV_COMPONENT(RQ_RaceStartAtLoad);
