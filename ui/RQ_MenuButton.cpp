/*
 * Applies the component macro to the widget base, which adds no members.
 */
#include "ui/RQ_MenuButton.h"

QV_COMPONENT(RQ_MenuButton);
