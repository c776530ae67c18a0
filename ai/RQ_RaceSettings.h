#pragma once
// The scene's race templates: the race HUD, the look of respawning cars, the race pickups and the
// start and finish animations.
#include <functional>
#include <memory>

#include "ai/RQ_RaceAnim.h"
#include "ai/RQ_RaceUI.h"
#include "characters/RQ_Bonus.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Material;
}

class RQ_InputControl;

class RQ_RaceSettings : public eng::Component {
public:
    // The race pickups by kind: none are set up, every kind answers none.
    class RaceBoxBonuses {
    public:
        eng::SceneObject* ByType(RQ_Bonus::BonusType) const { return nullptr; }
        static void Describe(eng::Fields&) {}
    };

    static inline eng::Ref<RQ_RaceSettings> me;  // set at creation
    eng::Ref<RQ_RaceUI> raceUi;                   // race HUD template
    std::shared_ptr<eng::Material> RespauMaterial;  // material of respawning cars
    RaceBoxBonuses bonuses;
    eng::Ref<RQ_RaceAnim> startRace;   // start animation template
    eng::Ref<RQ_RaceAnim> finishRace;  // finish animation template

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("raceUi", &RQ_RaceSettings::raceUi);
        f.Add("RespauMaterial", &RQ_RaceSettings::RespauMaterial);
        f.Add("startRace", &RQ_RaceSettings::startRace);
        f.Add("finishRace", &RQ_RaceSettings::finishRace);
    }
    void OnCreate() override;
    void OnDestroy() override;

    // A start animation in every used pane (only the first one heard).
    static void PlayStart(std::function<void()> startLoad, std::function<void(RQ_InputControl*)> animEnd);
    // The finish animation in the player's pane showing a win or a loss.
    static void FinishAnim(bool won, RQ_InputControl* input, std::function<void(RQ_InputControl*)> animEnd);
    // Invoked 5 s after a finish animation starts; nothing to show.
    void ShowRaceOverEvent() {}
};
