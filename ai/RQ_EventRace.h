#pragma once
// A lap-race event marker: the race it starts clones the route template named like its object.
#include "ai/RQ_EventsList.h"

class RQ_EventRace : public RQ_EventsList::Event {};
