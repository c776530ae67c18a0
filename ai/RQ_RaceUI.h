#pragma once
// A racing player's HUD, made from the race settings' template in the player's pane: position
// and laps as two numbers joined by "/", the back-to-race countdown, and an aim marker with the
// target's health bar for armed races.
#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

class RQ_Control;
class RQ_InputControl;

class RQ_RaceUI : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;
    eng::Ref<eng::SceneObject> aimRoot;  // the aim marker group
    eng::Ref<eng::ui::RectTransform> aim;       // its moving part
    eng::Ref<eng::ui::RectTransform> aimPanel;  // the target's health bar
    eng::Ref<eng::SceneObject> PosLapsRoot;     // position and laps, shown with the ShowGui setting
    eng::Ref<eng::ui::Text> Position;
    eng::Ref<eng::ui::Text> Laps;
    eng::Ref<eng::SceneObject> Back2RaceRoot;
    eng::Ref<eng::ui::Text> Back2RaceTxt;
    int needHide = 0;                  // frames until the aim marker hides
    static inline eng::Vec2 baseSize;  // full size of the health bar
    int oldPos = -1;
    int oldLaps = -1;
    eng::Ref<eng::ui::RectTransform> imgRoot;  // the player's pane
    eng::Ref<eng::ui::Canvas> canvas;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("aimRoot", &RQ_RaceUI::aimRoot);
        f.Add("aim", &RQ_RaceUI::aim);
        f.Add("aimPanel", &RQ_RaceUI::aimPanel);
        f.Add("PosLapsRoot", &RQ_RaceUI::PosLapsRoot);
        f.Add("Position", &RQ_RaceUI::Position);
        f.Add("Laps", &RQ_RaceUI::Laps);
        f.Add("Back2RaceRoot", &RQ_RaceUI::Back2RaceRoot);
        f.Add("Back2RaceTxt", &RQ_RaceUI::Back2RaceTxt);
    }

    void OnCreate() override;
    void OnUpdate() override;

    void Init(RQ_InputControl* in);
    void SetLaps(int laps, int of);
    void SetPos(int pos, int of);
    // Whole seconds the player has been off the route beyond 5 s: the countdown shows 10 minus it,
    // and beyond 10 the player is finished as not won.
    int outOfRaceTime() const { return outOfRaceTime_; }
    void SetOutOfRaceTime(int w);
    // Shows the aim marker on the target for two frames.
    void SetFireTo(RQ_Control* target);
    // Re-reads the ShowGui setting.
    void UpShowGui();

    // "a/b".
    static std::string PairText(int a, int b) { return std::to_string(a) + "/" + std::to_string(b); }

private:
    int outOfRaceTime_ = 0;
};
