/*
 * Registers the repair base, whose Fix does nothing unless overridden.
 */
#include "vehicles/RQ_FixIt.h"

QV_COMPONENT(RQ_FixIt);
