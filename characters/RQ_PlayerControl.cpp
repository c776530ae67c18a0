#include "characters/RQ_PlayerControl.h"

QV_COMPONENT(RQ_PlayerControl);
