#include "characters/RQ_Bonus.h"

QV_COMPONENT(RQ_Bonus);
