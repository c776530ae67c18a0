/*
 * The marker adds no behaviour of its own; completion handling comes from the event base.
 */
#include "ai/RQ_EventRace.h"

QV_COMPONENT(RQ_EventRace);
