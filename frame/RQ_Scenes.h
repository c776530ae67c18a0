#pragma once
// A streamed additive scene of the city, described in the main scene.
#include "platform/core/Object.h"

class RQ_Scenes : public eng::Component {
public:
    // The per-frame streaming step (the scene root calls it).
    static void CheckOnLoad();
};
