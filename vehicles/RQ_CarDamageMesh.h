#pragma once
// Marks a body mesh of a car as deformable: at creation it registers its mesh with the damage hub
// in its parents.
#include "platform/core/Object.h"

class RQ_CarDamageMesh : public eng::Component {
public:
    void OnCreate() override;
};
