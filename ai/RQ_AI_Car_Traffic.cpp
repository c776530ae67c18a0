#include "ai/RQ_AI_Car_Traffic.h"

#include "ai/RQ_AI_Trassa.h"

QV_COMPONENT(RQ_AI_Car_Traffic);
