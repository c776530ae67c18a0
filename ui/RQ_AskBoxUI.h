#pragma once
// The yes/no box placed in a player's pane.
#include <cstdint>

#include "platform/core/Object.h"

class RQ_AskBoxUI : public eng::Component {
public:
    // Boxes that exist now.
    static inline int32_t createdCount = 0;
};
