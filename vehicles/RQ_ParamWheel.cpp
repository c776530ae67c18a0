/*
 * Passes the tunable wheel settings component to QV_COMPONENT, without further logic.
 */
#include "vehicles/RQ_ParamWheel.h"

QV_COMPONENT(RQ_ParamWheel);
