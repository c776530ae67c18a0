#include "vehicles/RQ_CarDoor.h"

QV_COMPONENT(RQ_CarDoor);
