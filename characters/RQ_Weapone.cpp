#include "characters/RQ_Weapone.h"

#include <stdexcept>

#include "platform/core/World.h"

void RQ_Weapone::YouSelect(bool) {}

void RQ_Weapone::Fire() { throw std::runtime_error("Imp it"); }

void RQ_Weapone::DestroyAfterRace() {
    if (eng::World* w = object()->world()) w->Destroy(object());
}

bool RQ_Weapone::isDefWeapone() { return false; }

QV_COMPONENT(RQ_Weapone);
