#pragma once
// A pane's timed message.
#include <string_view>

#include "platform/core/Object.h"

class RQ_PopupMessage : public eng::Component {
public:
    // Shows a localization key for that many seconds.
    void Show(std::string_view key, float seconds);
};
