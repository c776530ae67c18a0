#include "vehicles/RQ_CarBron.h"

QV_COMPONENT(RQ_CarBron);
