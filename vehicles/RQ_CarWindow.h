#pragma once
// One window of a car.
#include "vehicles/RQ_FixIt.h"

class RQ_CarWindow : public RQ_FixIt {};
