#include "vehicles/RQ_CarKill.h"

QV_COMPONENT(RQ_CarKill);
