#include "characters/RQ_BonusBox.h"

QV_COMPONENT(RQ_BonusBox);
