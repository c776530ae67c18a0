/*
 * Applies the component macro; the values list is described in the header.
 */
#include "ui/RQ_MenuSettingText.h"

QV_COMPONENT(RQ_MenuSettingText);
