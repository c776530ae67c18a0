#include "ai/RQ_EventsList.h"

void RQ_EventsList::Event::CompliteEvent(bool setIsFinish) {
    if (setIsFinish) isComplited = true;
    // No list holds the event yet, so there is no completion to save.
    EventLoaded();
}

QV_COMPONENT(RQ_EventsList);
