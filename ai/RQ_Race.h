#pragma once
// The running lap race.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_Race : public eng::Component {
public:
    static inline eng::Ref<RQ_Race> me;  // set while a race runs
};
