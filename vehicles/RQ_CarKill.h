#pragma once
// A car's destruction in progress: the component is on the car while it burns.
#include "platform/core/Object.h"

class RQ_CarKill : public eng::Component {};
