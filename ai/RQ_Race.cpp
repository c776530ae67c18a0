#include "ai/RQ_Race.h"

QV_COMPONENT(RQ_Race);
