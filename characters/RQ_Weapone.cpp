#include "characters/RQ_Weapone.h"

#include <stdexcept>

void RQ_Weapone::YouSelect(bool) {}

void RQ_Weapone::Fire() { throw std::runtime_error("Imp it"); }

bool RQ_Weapone::isDefWeapone() { return false; }

QV_COMPONENT(RQ_Weapone);
