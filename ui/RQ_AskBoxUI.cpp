/*
 * Applies the component macro to RQ_AskBoxUI, whose header declares no methods.
 */
#include "ui/RQ_AskBoxUI.h"

QV_COMPONENT(RQ_AskBoxUI);
