#pragma once
// The race's start or finish animation over a player's pane: relays the animation's events to
// the race ("StartLoadLevel" loads the race, "Finish" ends the animation and removes it).
#include <functional>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng::ui {
class Canvas;
}

class RQ_InputControl;

class RQ_RaceAnim : public eng::Component {
public:
    using CallBack = std::function<void()>;
    using CallBackInput = std::function<void(RQ_InputControl*)>;

    eng::Ref<RQ_InputControl> input;  // the player it plays for; none for a start animation
    CallBack StartLoadCallBack;
    CallBackInput FinishAnimCallBack;
    eng::Ref<eng::ui::Canvas> canvas;

    void OnCreate() override;
    void OnUpdate() override;

    // Animation events.
    void StartLoadLevel();
    void Finish();
};
