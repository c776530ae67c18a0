#include "characters/RQ_CarToFire.h"

QV_COMPONENT(RQ_CarToFire);
