#pragma once
// The pause menu (also the start menu). me is set exactly while it is open.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_MenuEsc : public eng::Component {
public:
    static inline eng::Ref<RQ_MenuEsc> me;
    // Refreshes the money label.
    void UpMoneyCount();

    void OnCreate() override;
    void OnDestroy() override;
    // Back to the game: the menu closes.
    void BackToGame();
    // Back from the current page; from the first page the menu closes.
    void BackPressed();
};
