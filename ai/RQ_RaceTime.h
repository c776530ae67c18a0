#pragma once
// The running time trial.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_RaceTime : public eng::Component {
public:
    static inline eng::Ref<RQ_RaceTime> me;  // set while a time trial runs
};
