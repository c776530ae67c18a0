/*
 * Hands axis lookups to the shared input state and logs a warning for unknown names.
 */
#include "platform/input/Input.h"

#include "platform/core/Log.h"

namespace eng {

float Input::GetAxis(std::string_view name) {
    bool known = false;
    float v = State().Axis(name, &known);
    if (!known) Log::WarningOnce("Input axis \"" + std::string(name) + "\" is not set up");
    return v;
}

}  // namespace eng
