#pragma once
// Mouse cursor visibility and lock. The player hides and locks the cursor with the middle mouse
// button; any modal screen shows it again while it is open.
class RQ_Game_Cursor {
public:
    // The player asked to hide and lock the cursor (true outside the editor).
    static bool hiddentByMiddleMouse;

    // Re-decides visibility and lock; called whenever a modal screen or the weapon wheel opens or
    // closes and whenever the last input switches between pad and mouse.
    static void CheckState();
    // Each frame from the tick: the middle mouse button toggles the hide wish.
    static void UpMiddleMouseButton();
    // A modal screen is open (pause menu, buying prompt, garage, yes/no box, touch-layout editor).
    static bool isModalOpen();
};
