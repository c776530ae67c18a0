#pragma once
// Starts the lap race of a race event marker as soon as the scene is running, for whoever player 1
// is driving (a player on foot gets a car from the pool): what the marker does when a player's car
// stops on it, without the stop. Test and demo scenes use it to drop straight into a race.
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_EventRace;

class RQ_RaceStartAtLoad : public eng::Component {
public:
    eng::Ref<RQ_EventRace> event;  // the marker whose race starts
    bool started = false;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("event", &RQ_RaceStartAtLoad::event);
    }

    // The first frame: every object of the scene exists and the players have their controls.
    void OnUpdate() override;
};
