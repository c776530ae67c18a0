#include "characters/RQ_WeaponeSelect.h"

void RQ_WeaponeSelect::SetVisible(bool, RQ_InputControl*) {
    // The wheel's segments and actions come with the wheel's layout; an empty wheel shows nothing.
}

QV_COMPONENT(RQ_WeaponeSelect);
