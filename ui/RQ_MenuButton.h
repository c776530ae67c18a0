#pragma once
// Base of every focusable menu widget. A widget binds to the settings value named like its object.
#include "platform/core/Object.h"

class RQ_MenuButton : public eng::Component {
public:
};
