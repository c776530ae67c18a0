/*
 * Applies the component macro; the header's inline operations return false or null.
 */
#include "vehicles/RQ_CarCollisionParticles.h"

QV_COMPONENT(RQ_CarCollisionParticles);
