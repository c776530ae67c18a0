#include "frame/RQ_Probe.h"

#include "library/RQ_Zelqa_Time.h"

void RQ_Probe::Check() {
    // No probe is registered yet, so there is nothing to refresh.
}

void RQ_Probe::UpReflectionProbsAfter3Sec() { timeToUpdateProbs = RQ_Zelqa_Time::Ms(); }

QV_COMPONENT(RQ_Probe);
