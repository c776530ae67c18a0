/*
 * Gives the release-check base, whose logic is inline, its component entry.
 */
#include "frame/RQ_OnReleaseGameCheck.h"

QV_COMPONENT(RQ_OnReleaseGameCheck);
