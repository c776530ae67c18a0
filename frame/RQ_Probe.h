#pragma once
// Reflection probes rendered on demand.
#include "platform/core/Object.h"

class RQ_Probe : public eng::Component {
public:
    // Real ms of the last refresh request; 0 = none.
    static inline float timeToUpdateProbs = 0;

    // Once per frame from the scene root.
    static void Check();
    // Records a refresh request.
    static void UpReflectionProbsAfter3Sec();
};
