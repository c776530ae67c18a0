#pragma once
// The on-foot character.
#include "players/RQ_Control.h"

class RQ_PlayerControl : public RQ_Control {};
