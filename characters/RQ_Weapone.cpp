#include "characters/RQ_Weapone.h"

#include <stdexcept>

#include "players/RQ_Control.h"

void RQ_Weapone::SetItemCount(int value) {
    if (value == itemCount_) return;
    if (itemCount_ == 0 && value > 0)
        if (RQ_Control* owner = control.get()) {
            RQ_Weapone* sel = owner->selectWeapone.get();
            if (!sel || sel->itemCount() == 0) owner->SetSelectWeapone(this);
            object()->SetActive(true);
        }
    itemCount_ = value;
    ItemCountChanget();
}

void RQ_Weapone::YouSelect(bool) {}

void RQ_Weapone::Fire() { throw std::runtime_error("Imp it"); }

bool RQ_Weapone::isDefWeapone() { return false; }

QV_COMPONENT(RQ_Weapone);
