#include "vehicles/RQ_CarRespaum.h"

QV_COMPONENT(RQ_CarRespaum);
