/*
 * Prepares UI for the current view; while VR is on, UpToVr leaves the canvas as it is.
 */
#include "players/RQ_Game_VR.h"

#include "frame/Quorvane.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

void RQ_Game_VR::UpToVr(eng::ui::Canvas* canvas, bool) {
    if (!canvas || isVrMode()) return;
    canvas->renderMode = eng::ui::RenderMode::ScreenSpaceOverlay;
}

void RQ_Game_VR::ApplyNoZTestMat(eng::Transform* tr) {
    Quorvane* root = Quorvane::me();
    // Without a scene root or its material the graphics keep their own.
    if (!tr || !root || !root->ui.NoZTetMaterial) return;
    for (eng::ui::Graphic* g : tr->object()->GetComponentsInChildren<eng::ui::Graphic>(true))
        g->material = root->ui.NoZTetMaterial;
}
