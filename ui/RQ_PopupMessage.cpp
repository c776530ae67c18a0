#include "ui/RQ_PopupMessage.h"

void RQ_PopupMessage::Show(std::string_view, float) {
    // The message text and its timing come with the popup's layout.
}

QV_COMPONENT(RQ_PopupMessage);
