/*
 * Combines the player's hide wish with the open modal screens and the last input device to set the
 * cursor's state.
 */
#include "frame/RQ_Game_Cursor.h"

#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "players/RQ_JoyStick.h"
#include "players/RQ_TouchsEdit.h"
#include "ui/RQ_AskBoxUI.h"
#include "ui/RQ_CarGarageUI.h"
#include "ui/RQ_CarSellUI.h"
#include "ui/RQ_MenuEsc.h"

bool RQ_Game_Cursor::hiddentByMiddleMouse = !eng::App::IsEditor();

bool RQ_Game_Cursor::isModalOpen() {
    return RQ_MenuEsc::me.IsLive() || RQ_CarSellUI::createCount != 0 || RQ_CarGarageUI::createdCount != 0 ||
           RQ_AskBoxUI::createdCount != 0 || RQ_TouchsEdit::isOpen;
}

void RQ_Game_Cursor::CheckState() {
    const bool modal = isModalOpen();
    const bool hide = !modal && hiddentByMiddleMouse;
    // After pad input the cursor is invisible even on a modal screen, but the lock follows hide
    // alone.
    eng::Cursor::SetVisible(!RQ_JoyStick::lastJoy() && !hide);
    eng::Cursor::SetLocked(hide);
}

void RQ_Game_Cursor::UpMiddleMouseButton() {
    if (!eng::Input::GetMouseButtonDown(2)) return;
    // The wish flips under a modal screen too, and shows once that closes.
    hiddentByMiddleMouse = !hiddentByMiddleMouse;
    CheckState();
}
