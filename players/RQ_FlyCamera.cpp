/*
 * Holds only the component macro, as the class has no methods.
 */
#include "players/RQ_FlyCamera.h"

QV_COMPONENT(RQ_FlyCamera);
