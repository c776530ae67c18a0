#include "vehicles/RQ_CarWindow.h"

QV_COMPONENT(RQ_CarWindow);
