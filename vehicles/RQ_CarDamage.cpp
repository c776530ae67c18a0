#include "vehicles/RQ_CarDamage.h"

QV_COMPONENT(RQ_CarDamage);
