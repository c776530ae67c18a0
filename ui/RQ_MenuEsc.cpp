#include "ui/RQ_MenuEsc.h"

#include "platform/core/World.h"

void RQ_MenuEsc::UpMoneyCount() {
    // The money label comes with the menu's page layout.
}

void RQ_MenuEsc::OnCreate() {
    if (me.IsLive() && me.get() != this) return;
    me = this;
}

void RQ_MenuEsc::OnDestroy() {
    if (me.get() == this) me = nullptr;
}

void RQ_MenuEsc::BackToGame() {
    // The curtain run and the page stack come with the menu's pages; closing the menu is the rest.
    eng::World::Current()->Destroy(object());
}

void RQ_MenuEsc::BackPressed() {
    // Without pages below the first, going back closes the menu.
    BackToGame();
}

QV_COMPONENT(RQ_MenuEsc);
