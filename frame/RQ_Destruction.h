#pragma once
// A breakable prop.
#include "players/RQ_ImpactHandler.h"

class RQ_Destruction : public RQ_ImpactHandler {};
