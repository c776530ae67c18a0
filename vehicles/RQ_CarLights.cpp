#include "vehicles/RQ_CarLights.h"

QV_COMPONENT(RQ_CarLights);
