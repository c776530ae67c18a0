#pragma once
// A hinged car door.
#include "vehicles/RQ_FixIt.h"

class RQ_CarDoor : public RQ_FixIt {
public:
    // Starts the door animation (isEnter false: the seated player gets out); a door without an
    // animation does nothing.
    void StartOpen(bool isEnter) { (void)isEnter; }
};
