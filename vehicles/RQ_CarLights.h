#pragma once
// The lamps of a car.
#include "vehicles/RQ_FixIt.h"

class RQ_CarLights : public RQ_FixIt {};
