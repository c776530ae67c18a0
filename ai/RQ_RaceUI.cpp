#include "ai/RQ_RaceUI.h"

#include "frame/RQ_SettingsValues.h"

void RQ_RaceUI::UpShowGui() {
    if (!RQ_SettingsValues::me) return;
    if (eng::SceneObject* o = PosLapsRoot.get()) o->SetActive(RQ_SettingsValues::me->user->showGui->isTrue());
}

QV_COMPONENT(RQ_RaceUI);
