#pragma once
// The input hub of one driver: 22 action slots filled from the devices (or by an AI driver).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "players/RQ_JoyStick.h"
#include "players/RQ_SplitScreen.h"

namespace eng {
class Camera;
namespace ui {
class RectTransform;
}
}  // namespace eng

class RQ_AI;
class RQ_Cam;
class RQ_Control;
class RQ_MiniMap;
class RQ_PlayerControl;
class RQ_RaceUI;
class RQ_Touchs;
class RQ_WeaponeSelect;

class RQ_InputControl : public eng::Component {
public:
    // Who drives through this input. Only Ai and User have behaviour.
    enum class Type : int32_t { None = 0, Ai = 1, Net = 2, User = 3 };

    // The action slots.
    enum class But : int32_t {
        Unknown = 0,
        Camera = 1,
        LookBack = 2,
        EnterToVehice = 3,
        VehicleBegin = 4,
        Car_Gaz = 5,
        Car_Tormoz = 6,
        Car_Left = 7,
        Car_Right = 8,
        Car_Fire = 9,
        Car_Weapone = 10,
        Car_HandBreak = 11,
        Car_Nitro = 12,
        HumanBegin = 13,
        Human_Up = 14,
        Human_Down = 15,
        Human_Left = 16,
        Human_Right = 17,
        Human_Fire = 18,
        Human_Weapone = 19,
        Human_Jump = 20,
        Human_Run = 21,
        Count = 22,
    };

    // One action slot.
    struct KeyValue {
        int keyBoardKode = 0;  // key code bound to the action
        float value = 0;       // the action's current strength
        bool isPressed() const { return value > 0.3f; }
    };

    // Groups of actions (flags), for the key-binding menus.
    enum ButGroup : int32_t { None = 0, Menu = 1, Human = 2, Vehicle = 4 };

    // Listener of the action events (the driven control).
    class IEvent {
    public:
        virtual ~IEvent() = default;
        virtual void EventButStart(But but, RQ_InputControl* input) = 0;
        virtual void EventButEnd(But but, RQ_InputControl* input) = 0;
        virtual void EventButChange(But but, RQ_InputControl* input) = 0;
    };

    struct UI {
        eng::Ref<RQ_RaceUI> race;  // the player's race HUD while a race runs
    };

    // Default keyboard key of an action (0, none, for the markers and Count).
    static int DefKey(But but);
    // Default logical pad button of an action (Unknown for the markers and Count).
    static RQ_JoyStick::But DefJoy(But but);

    // The mouse movement axes.
    static inline const std::string mouseX = "Mouse X";
    static inline const std::string mouseY = "Mouse Y";

    // Every input, in construction order.
    static inline std::vector<eng::Ref<RQ_InputControl>> inputs;

    eng::Ref<eng::Camera> viewCamera;  // renders this player's pane; null for computer drivers
    Type type = Type::None;
    std::vector<IEvent*> events;       // listeners of the action events: exactly the current control
    eng::Ref<RQ_Control> current;      // the actor this input drives
    std::shared_ptr<RQ_SplitScreen::Item> splitItem;
    eng::Ref<RQ_Cam> cam;
    eng::Ref<RQ_MiniMap> miniMap;
    eng::Ref<RQ_WeaponeSelect> weaponeSelect;
    eng::Ref<RQ_Touchs> touchs;
    bool lastFromMouse = true;
    eng::Ref<RQ_AI> ai;
    bool isInputBlocked = false;       // while true every slot reads 0
    bool isJoyInput = false;
    bool isInputKeyBoard = false;
    RQ_JoyStick* inputFromJoy = nullptr;  // the one pad read; null = the sum of all attached pads
    UI ui;
    KeyValue ButValue[int(But::Count)];

    RQ_InputControl();
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // A new scene object of that name carrying an input of the given type, driving control.
    static RQ_InputControl* Create(const std::string& name, Type type, RQ_Control* control);
    // Player 1's input: the first of type User.
    static RQ_InputControl* GetFirstUser();
    bool isUser() const { return type == Type::User; }

    void SetSplitItem(std::shared_ptr<RQ_SplitScreen::Item> item);
    // Hands the input over to control (or to nothing).
    void SetCurrent(RQ_Control* control);

    float GetVal(But but) const;
    bool isPressed(But but) const;
    // Store a value only (computer drivers); no event.
    void SetValExternal(But but, float v);
    void SetVal(But but, float v);
    float GetHorizontal() const;
    float GetVertical() const;
    // The camera look axis, horizontal or vertical.
    float GetAxis(bool horizontal);
    // Once per physics step from the driven body: turns and advances the camera rig.
    void ApplyCam(eng::Vec3 bodyPos, eng::Quat bodyRot);

    // The person driven, or the person seated in the driven car.
    RQ_PlayerControl* currentPlayer() const;
    // The rectangle of the pane's image (null without a pane).
    eng::ui::RectTransform* rectUI() const;
    eng::Vec3 WorldToScreenPointScreen(eng::Vec3 world) const;

    // Copies the saved key of every slot from the keyboard settings.
    void UpKeyBoardKeyCodes();

    // Binding helpers for the settings menus.
    static bool isButForKeyboard(But but);
    static bool isButForJoyStick(But but);
    static ButGroup ButToGroup(But but);
    static bool IfSameGroups(But a, But b);
    static bool IfNeedSeparate(But prev, But but);

    // One frame of polling (keyboard, touch, pads) with events; the engine calls it each frame.
    void PollDevices();
    // Stores a newly polled value and raises the events.
    void ButChange(But but, float newValue);

    // Sets one slot's key (the keyboard settings call it on every input when a binding changes).
    void SetButKeyCode(But but, int keyCode);
    // Shows or hides the player's minimap.
    void UpMiniMapVisible(bool visible);
    // Shows a localization key on the pane's popup; nothing for an input without a pane.
    void ShowPopup(std::string_view key, float seconds);
};

QV_ENUM_NAMES(RQ_InputControl::Type, "None", "Ai", "Net", "User")
QV_ENUM_NAMES(RQ_InputControl::But, "Unknown", "Camera", "LookBack", "EnterToVehice", "VehicleBegin", "Car_Gaz",
              "Car_Tormoz", "Car_Left", "Car_Right", "Car_Fire", "Car_Weapone", "Car_HandBreak", "Car_Nitro",
              "HumanBegin", "Human_Up", "Human_Down", "Human_Left", "Human_Right", "Human_Fire", "Human_Weapone",
              "Human_Jump", "Human_Run", "Count")
