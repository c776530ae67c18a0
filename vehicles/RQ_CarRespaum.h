#pragma once
// A car's respawn in progress: the component is on the car while the respawn runs.
#include "platform/core/Object.h"

class RQ_CarRespaum : public eng::Component {};
