#pragma once
// An ammunition box: a pooled physical box that refills a weapon on contact.
#include <memory>

#include "frame/RQ_CachObj.h"
#include "platform/core/Object.h"

class RQ_BonusBox : public eng::Component {
public:
    std::shared_ptr<RQ_CachObj::Item> cachItem;  // the pool entry this box came from
};
