/*
 * Registers a component whose only content is a shared static handle.
 */
#include "ai/RQ_RaceTime.h"

QV_COMPONENT(RQ_RaceTime);
