#pragma once
// The pedestrian driver in an input's AI slot. Until walking traffic is built it keeps only the
// route it walks on and writes no input: the pedestrian stands where it was placed.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa;

class RQ_AI_Human_Traffic : public eng::Component {
public:
    eng::Ref<RQ_AI_Trassa> trassa;  // the walkway route, none so far

    // The next target is chosen at the next look-ahead step (there is no look-ahead yet).
    void ForceNextTarget() {}
};
