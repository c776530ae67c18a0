/*
 * Supplies the default receiver, which leaves the hit record unchanged.
 */
#include "players/RQ_ImpactHandler.h"

QV_COMPONENT(RQ_ImpactHandler);

void RQ_ImpactHandler::Impact(Data&) {}
