#include "characters/RQ_PlayerPhysics.h"

QV_COMPONENT(RQ_PlayerPhysics);
