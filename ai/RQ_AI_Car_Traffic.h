#pragma once
// The traffic-car driver in an input's AI slot. Until traffic driving is built it keeps only the
// route it drives on and writes no input: a lent car stands where it was placed.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa;

class RQ_AI_Car_Traffic : public eng::Component {
public:
    eng::Ref<RQ_AI_Trassa> trassa;  // the traffic route, none so far
};
