#pragma once
// The free camera of the photo mode. While one exists the players' camera rigs write nothing.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_FlyCamera : public eng::Component {
public:
    static inline eng::Ref<RQ_FlyCamera> me;
};
