#include "frame/RQ_Destruction.h"

QV_COMPONENT(RQ_Destruction);
