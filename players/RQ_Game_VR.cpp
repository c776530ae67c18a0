#include "players/RQ_Game_VR.h"
