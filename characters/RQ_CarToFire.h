#pragma once
// A car's target picker: chooses what the car's weapons aim at (the control's to_fire). Until
// targeting is built it picks nothing and to_fire stays as it is.
#include "platform/core/Object.h"

class RQ_CarToFire : public eng::Component {};
