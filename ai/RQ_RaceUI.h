#pragma once
// A player's race HUD.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_RaceUI : public eng::Component {
public:
    // Position and lap texts, shown only with the ShowGui setting.
    eng::Ref<eng::SceneObject> PosLapsRoot;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("PosLapsRoot", &RQ_RaceUI::PosLapsRoot);
    }

    // Re-reads the ShowGui setting.
    void UpShowGui();
};
