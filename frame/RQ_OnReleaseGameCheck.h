#pragma once
// Base of the scene objects that can check their own setup before a release. The game never runs
// the checks while it plays; they exist for validating content.
#include "players/RQ_ImpactHandler.h"

class RQ_OnReleaseGameCheck : public RQ_ImpactHandler {
public:
    // Logs what is wrong with the object's setup (with the object named) and returns false; the
    // base has nothing to check.
    virtual bool CheckOnRelease() { return true; }
};
