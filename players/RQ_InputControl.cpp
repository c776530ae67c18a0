/*
 * Turns keyboard, touch and joystick into one value per action and tells the driven control when
 * it changes. On each update PollDevices picks a value for every action and hands it to ButChange,
 * which stores it and raises the events. SetCurrent hands control over and keeps three links in
 * step: current, the control's input and the listener list. ApplyCam passes look input and the
 * followed pose to the camera rig. SetSplitItem ties the input to a screen pane with its camera
 * and its own HUD copies.
 */
#include "players/RQ_InputControl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/RQ_AI.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_WeaponeSelect.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Platform.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCodes.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "players/RQ_Cam.h"
#include "players/RQ_Control.h"
#include "players/RQ_Touchs.h"
#include "ui/RQ_MiniMap.h"
#include "ui/RQ_PopupMessage.h"

using eng::KeyCode::A;

namespace {
// Works for lower-case letters, whose key codes run on from A: 'c' gives A + 2.
constexpr int Key(char c) { return A + (c - 'a'); }
}  // namespace

// Car and human actions share keys, so holding W sets both Car_Gaz and Human_Up, and the driven
// control reads the one that suits it. Values without a case get None.
int RQ_InputControl::DefKey(But but) {
    switch (but) {
        case But::Camera: return Key('c');
        case But::LookBack: return Key('b');
        case But::EnterToVehice: return Key('e');
        case But::Car_Gaz: return Key('w');
        case But::Car_Tormoz: return Key('s');
        case But::Car_Left: return Key('a');
        case But::Car_Right: return Key('d');
        case But::Car_Fire: return eng::KeyCodes::MouseButton(0);
        case But::Car_Weapone: return eng::KeyCodes::MouseButton(1);
        case But::Car_HandBreak: return eng::KeyCode::Space;
        case But::Car_Nitro: return eng::KeyCode::LeftShift;
        case But::Human_Up: return Key('w');
        case But::Human_Down: return Key('s');
        case But::Human_Left: return Key('a');
        case But::Human_Right: return Key('d');
        case But::Human_Fire: return eng::KeyCodes::MouseButton(0);
        case But::Human_Weapone: return eng::KeyCodes::MouseButton(1);
        case But::Human_Jump: return eng::KeyCode::Space;
        case But::Human_Run: return eng::KeyCode::LeftShift;
        default: return eng::KeyCode::None;
    }
}

// The same sharing holds here: B stands for both Car_HandBreak and Human_Jump. Values without a
// case give Unknown.
RQ_JoyStick::But RQ_InputControl::DefJoy(But but) {
    using J = RQ_JoyStick::But;
    switch (but) {
        case But::Camera: return J::R_Stick;
        case But::LookBack: return J::L_Stick;
        case But::EnterToVehice: return J::Y;
        case But::Car_Gaz: return J::R_Trigger;
        case But::Car_Tormoz: return J::L_Trigger;
        case But::Car_Left: return J::L_Stick_X_m;
        case But::Car_Right: return J::L_Stick_X_p;
        case But::Car_Fire: return J::X;
        case But::Car_Weapone: return J::L_Button;
        case But::Car_HandBreak: return J::B;
        case But::Car_Nitro: return J::A;
        case But::Human_Up: return J::L_Stick_Y_p;
        case But::Human_Down: return J::L_Stick_Y_m;
        case But::Human_Left: return J::L_Stick_X_m;
        case But::Human_Right: return J::L_Stick_X_p;
        case But::Human_Fire: return J::R_Trigger;
        case But::Human_Weapone: return J::L_Button;
        case But::Human_Jump: return J::B;
        case But::Human_Run: return J::A;
        default: return J::Unknown;
    }
}

RQ_InputControl::RQ_InputControl() {
    // These defaults make the input usable at once; UpKeyBoardKeyCodes replaces them when keyboard
    // settings exist.
    for (int i = 0; i < int(But::Count); ++i) ButValue[i].keyBoardKode = DefKey(But(i));
    inputs.push_back(this);
}

void RQ_InputControl::OnCreate() {
    // Every input carries an AI slot on its own object.
    if (!ai) {
        ai = object()->GetComponent<RQ_AI>();
        if (!ai) ai = object()->AddComponent<RQ_AI>();
    }
}

void RQ_InputControl::OnDestroy() {
    // A destroyed input lets its control go, so the control keeps no link to a dead input.
    if (RQ_Control* c = current.get()) {
        std::erase(events, static_cast<IEvent*>(c));
        // The link is cleared only if it still points here, so a control that already belongs to
        // another input keeps that one.
        if (c->input.get() == this) c->input = nullptr;
    }
    current = nullptr;
    events.clear();
    std::erase_if(inputs, [this](const eng::Ref<RQ_InputControl>& r) { return !r || r.get() == this; });
}

RQ_InputControl* RQ_InputControl::Create(const std::string& name, Type type, RQ_Control* control) {
    eng::SceneObject* obj = eng::World::Current()->CreateObject(name);
    RQ_InputControl* in = obj->AddComponent<RQ_InputControl>();
    // The type is set before the hand-over, so that the control's SetInputState already sees
    // whether a user or the AI drives it.
    in->type = type;
    if (control) in->SetCurrent(control);
    return in;
}

RQ_InputControl* RQ_InputControl::GetFirstUser() {
    for (const auto& r : inputs)
        if (RQ_InputControl* in = r.get(); in && !in->IsDestroyed() && in->type == Type::User) return in;
    return nullptr;
}

// ---- values -------------------------------------------------------------------------------------

namespace {
// Guards the array index, so Unknown or Count reads as 0 and writes nothing.
bool ValidBut(RQ_InputControl::But but) { return int(but) >= 0 && int(but) < int(RQ_InputControl::But::Count); }
}  // namespace

float RQ_InputControl::GetVal(But but) const { return ValidBut(but) ? ButValue[int(but)].value : 0.0f; }

bool RQ_InputControl::isPressed(But but) const { return ValidBut(but) && ButValue[int(but)].isPressed(); }

void RQ_InputControl::SetValExternal(But but, float v) { SetVal(but, v); }

// Stores the value without raising events, unlike ButChange. On an input that reads devices the
// next poll overwrites it.
void RQ_InputControl::SetVal(But but, float v) {
    if (ValidBut(but)) ButValue[int(but)].value = v;
}

float RQ_InputControl::GetHorizontal() const {
    // Left is positive: left alone gives 1, right alone -1, both together 0. The touch pad is
    // added on top, so the sum can pass 1.
    float v = GetVal(But::Human_Left) - GetVal(But::Human_Right);
    if (RQ_Touchs* t = touchs.get()) v += t->dPadValue().x;
    return v;
}

float RQ_InputControl::GetVertical() const {
    float v = GetVal(But::Human_Up) - GetVal(But::Human_Down);
    if (RQ_Touchs* t = touchs.get()) v += t->dPadValue().y;
    return v;
}

// ---- polling ------------------------------------------------------------------------------------

void RQ_InputControl::OnUpdate() { PollDevices(); }

void RQ_InputControl::PollDevices() {
    RQ_Touchs* touch = touchs.get();
    // Computer drivers read no device; their driver writes the values.
    if (!isInputKeyBoard && !isJoyInput && !touch) return;
    const bool anyTouch = eng::Input::TouchCount() > 0;
    for (int i = 0; i < int(But::Count); ++i) {
        const But but = But(i);
        float v = 0;
        // While blocked, v stays 0 and still goes through ButChange, so a button held at that
        // moment is released with its end event.
        if (!isInputBlocked) {
            if (isInputKeyBoard) {
                const int code = ButValue[i].keyBoardKode;
                const bool mouseButton = code >= eng::KeyCodes::MouseButton(0) && code <= eng::KeyCodes::MouseButton(6);
                // Taps on the screen must not fire mouse-button bindings.
                if (!(mouseButton && anyTouch)) v = eng::Input::GetKey(code) ? 1.0f : 0.0f;
            }
            // The comparison is a test for zero. Keyboard comes first, then touch, then joystick,
            // and a later device is asked only if the earlier ones gave nothing.
            if (std::fabs(v) < FLT_TRUE_MIN && touch) v = touch->GetPressedValue(but);
            if (std::fabs(v) < FLT_TRUE_MIN && isJoyInput) v = RQ_JoyStick::GetValue(i, inputFromJoy);
        }
        ButChange(but, v);
    }
}

void RQ_InputControl::ButChange(But but, float newValue) {
    KeyValue& slot = ButValue[int(but)];
    const float old = slot.value;
    if (old == newValue) return;
    // Stored before the events, so a listener that asks for the value gets the new one.
    slot.value = newValue;
    // Listeners may hand the input over while an event runs; each event goes to the listeners
    // registered when it was raised.
    auto raise = [&](void (IEvent::*fn)(But, RQ_InputControl*)) {
        // The copy keeps the loop valid when a listener changes the list, for example through
        // SetCurrent. The search in the live list then skips a listener removed in the meantime,
        // which may no longer exist.
        const std::vector<IEvent*> now = events;
        for (IEvent* e : now)
            if (std::find(events.begin(), events.end(), e) != events.end()) (e->*fn)(but, this);
    };
    // Above 0.3 counts as pressed, exactly 0.3 does not. Going from 0 to 1 raises start and then
    // change, 1 to 0 raises change and then end, and 0.5 to 0.8 raises change alone.
    if (old > 0.3f) {
        raise(&IEvent::EventButChange);
        if (newValue <= 0.3f) raise(&IEvent::EventButEnd);
    } else {
        if (newValue > 0.3f) raise(&IEvent::EventButStart);
        raise(&IEvent::EventButChange);
    }
}

// ---- hand-over ----------------------------------------------------------------------------------

void RQ_InputControl::SetCurrent(RQ_Control* control) {
    // Asking for the control already held does nothing, so the rig is not rebuilt and
    // SetInputState is not called again.
    if (current.get() == control) return;
    if (control) {
        RQ_InputControl* other = control->input.get();
        // The other input lets go first; otherwise two inputs would list the same control as
        // listener and both would drive it.
        if (other && other != this) other->SetCurrent(nullptr);
    }
    if (RQ_Control* old = current.get()) {
        // The old control leaves the listeners before the new one joins, so one input never sends
        // its events to both.
        std::erase(events, static_cast<IEvent*>(old));
        old->input = nullptr;
    }
    current = control;
    if (control) {
        events.push_back(control);
        control->input = this;
        if (RQ_Cam* rig = cam.get()) {
            // A new control starts with both automatic camera turns switched on, whatever the rig
            // had before.
            rig->is_auto_rotate_by_speed = true;
            rig->is_auto_yaw_rotate = true;
            rig->FromObject(control);
        }
        control->SetInputState(this);
    }
    // Told last, when the links are complete, and also when the control was only released.
    if (RQ_AI* slot = ai.get()) slot->CurrentChanged();
}

RQ_PlayerControl* RQ_InputControl::currentPlayer() const {
    RQ_Control* c = current.get();
    if (!c) return nullptr;
    if (auto* p = dynamic_cast<RQ_PlayerControl*>(c)) return p;
    // For a car the first child still alive decides; if it is no person the result is null.
    for (const auto& child : c->child_controls)
        if (RQ_Control* first = child.get()) return dynamic_cast<RQ_PlayerControl*>(first);
    return nullptr;
}

// ---- camera -------------------------------------------------------------------------------------

float RQ_InputControl::GetAxis(bool horizontal) {
    float v = 0;
    RQ_Cam* rig = cam.get();
    RQ_Touchs* touch = touchs.get();
    // The mouse counts only while the rig permits it and no touch controls exist. Unlike in
    // PollDevices, the devices add up here instead of taking precedence.
    if (isInputKeyBoard && rig && rig->canRoateByMouse && !touch) {
        float m = eng::Input::GetAxis(horizontal ? mouseX : mouseY) * 2;
        if (!horizontal && RQ_SettingsValues::Touches::InvMouseY::isInvert) m = -m;
        // Any mouse movement marks the joystick as not last used, which lastFromMouse picks up
        // below.
        if (m != 0) RQ_JoyStick::SetLastJoy(false);
        v += m;
    }
    if (isJoyInput) {
        using J = RQ_JoyStick::But;
        if (horizontal)
            v += 2 * (RQ_JoyStick::GetValue(J::R_Stick_X_p, inputFromJoy) - RQ_JoyStick::GetValue(J::R_Stick_X_m, inputFromJoy));
        else
            v += 1 * (RQ_JoyStick::GetValue(J::R_Stick_Y_p, inputFromJoy) - RQ_JoyStick::GetValue(J::R_Stick_Y_m, inputFromJoy));
    }
    if (touch) {
        const eng::Vec2 vel = touch->camRotVelocity();
        v += 0.1f * (horizontal ? vel.x : vel.y);
    }
    lastFromMouse = !RQ_JoyStick::lastJoy();
    return v;
}

void RQ_InputControl::ApplyCam(eng::Vec3 bodyPos, eng::Quat bodyRot) {
    RQ_Cam* rig = cam.get();
    if (!rig) return;
    // Look input goes in before the pose, so Apply already works with this step's turn. The
    // vertical axis is negated, so a positive reading lowers the pitch. A horizontal mouse reading
    // of 0.1 becomes 0.2 in GetAxis and reaches the rig as 3.
    rig->turn(15 * GetAxis(true), -15 * GetAxis(false));
    rig->Apply(bodyPos, bodyRot, current.get(), false);
}

// ---- pane ---------------------------------------------------------------------------------------

void RQ_InputControl::SetSplitItem(std::shared_ptr<RQ_SplitScreen::Item> item) {
    splitItem = std::move(item);
    type = Type::User;
    RQ_SplitScreen::Item* pane = splitItem.get();
    viewCamera = pane ? pane->cam.get() : nullptr;
    if (pane) {
        if (eng::Transform* holder = pane->camParentTr.get()) {
            // A rig already on the holder is reused, so assigning the same pane again does not add
            // a second one.
            RQ_Cam* rig = holder->object()->GetComponent<RQ_Cam>();
            if (!rig) rig = holder->object()->AddComponent<RQ_Cam>();
            cam = rig;
        }
    }
    Quorvane* root = Quorvane::me();
    eng::Transform* paneImage = (pane && pane->img) ? pane->img->transform() : nullptr;
    if (root && root->ui.miniMap) {
        // The scene root's map serves as a template; each input gets its own copy under its pane's
        // image.
        eng::SceneObject* copy = eng::World::Current()->Clone(root->ui.miniMap->object(), paneImage);
        if (RQ_MiniMap* map = copy->GetComponent<RQ_MiniMap>()) {
            miniMap = map;
            map->Init(this);
        }
        RQ_SettingsValues* settings = RQ_SettingsValues::me;
        // The map is shown unless a setting exists and says otherwise; a missing link in the chain
        // counts as yes.
        const bool show = !settings || !settings->user || !settings->user->showGui || settings->user->showGui->isTrue();
        UpMiniMapVisible(show);
    }
    if (root && root->ui.weaponeSelect) {
        eng::SceneObject* copy = eng::World::Current()->Clone(root->ui.weaponeSelect->object(), paneImage);
        weaponeSelect = copy->GetComponent<RQ_WeaponeSelect>();
        // Called once the map and weapon selector copies are in the pane, as both are added after
        // the overlay.
        if (pane) pane->OverlayToTop();
    }
    UpKeyBoardKeyCodes();
}

eng::ui::RectTransform* RQ_InputControl::rectUI() const {
    RQ_SplitScreen::Item* pane = splitItem.get();
    if (!pane || !pane->img) return nullptr;
    return eng::ui::RectTransform::Of(pane->img->object());
}

eng::Vec3 RQ_InputControl::WorldToScreenPointScreen(eng::Vec3 world) const {
    eng::Camera* c = viewCamera.get();
    if (!c) return {0, 0, 0};
    eng::Vec3 p = c->WorldToScreenPoint(world);
    eng::Vec2 paneSize{float(c->targetWidth()), float(c->targetHeight())};
    // Converts from render-target pixels to the pane's UI size: with a target 960 wide and a pane
    // 1920 wide, x 480 becomes 960. Without a pane image the scale is 1, and z passes through
    // unchanged.
    if (eng::ui::RectTransform* r = rectUI()) paneSize = r->size();
    const float tw = float(c->targetWidth());
    const float th = float(c->targetHeight());
    // The size checks avoid a division by zero.
    if (tw > 0) p.x *= paneSize.x / tw;
    if (th > 0) p.y *= paneSize.y / th;
    return p;
}

void RQ_InputControl::UpKeyBoardKeyCodes() {
    RQ_SettingsValues* s = RQ_SettingsValues::me;
    // Without keyboard settings the present bindings stay.
    if (!s || !s->keyboard) return;
    for (int i = 0; i < int(But::Count); ++i) ButValue[i].keyBoardKode = s->keyboard->GetCode(But(i));
}

// ---- binding helpers ----------------------------------------------------------------------------

namespace {
bool IsMarker(RQ_InputControl::But b) {
    using B = RQ_InputControl::But;
    return b == B::Unknown || b == B::VehicleBegin || b == B::HumanBegin || b == B::Count;
}
// These tests compare raw enum numbers, so adding or reordering actions in But means adjusting 5,
// 12 and 14 here and the 14 in IfNeedSeparate.
bool IsVehicle(RQ_InputControl::But b) { return int(b) >= 5 && int(b) <= 12; }
bool IsHuman(RQ_InputControl::But b) { return int(b) >= 14; }
}  // namespace

bool RQ_InputControl::isButForKeyboard(But but) { return !IsMarker(but); }

bool RQ_InputControl::isButForJoyStick(But but) { return !IsMarker(but); }

RQ_InputControl::ButGroup RQ_InputControl::ButToGroup(But but) {
    if (IsVehicle(but)) return ButGroup(Vehicle | Menu);
    if (IsHuman(but)) return ButGroup(Human | Menu);
    return Menu;
}

bool RQ_InputControl::IfSameGroups(But a, But b) {
    // Needed because both groups also carry Menu, so the mask test below would find them
    // overlapping. Car_Gaz and Human_Up may therefore share a key without being in the same group.
    if ((IsVehicle(a) && IsHuman(b)) || (IsHuman(a) && IsVehicle(b))) return false;
    return (int(ButToGroup(a)) & int(ButToGroup(b))) != 0;
}

// True where a list of actions enters the vehicle or the human block: from 4 to 5 or from 13 to
// 14, but not from 5 to 6.
bool RQ_InputControl::IfNeedSeparate(But prev, But but) {
    if (IsVehicle(but) && !IsVehicle(prev)) return true;
    if (int(but) >= 14 && int(prev) < 14) return true;
    return false;
}

// ---- HUD ----------------------------------------------------------------------------------------

void RQ_InputControl::SetButKeyCode(But but, int keyCode) {
    // Changes this input's binding only; the settings are not written, so a later
    // UpKeyBoardKeyCodes replaces it.
    int i = int(but);
    if (i >= 0 && i < int(But::Count)) ButValue[i].keyBoardKode = keyCode;
}

void RQ_InputControl::UpMiniMapVisible(bool visible) {
    if (RQ_Platform::isAndroid() || RQ_Platform::isOS()) return;
    RQ_MiniMap* map = miniMap.get();
    // With touch controls present the map keeps its current visibility, just as on the platforms
    // ruled out above.
    if (!map || RQ_Touchs::instanceCount > 0) return;
    map->object()->SetActive(visible);
}

void RQ_InputControl::ShowPopup(std::string_view key, float seconds) {
    RQ_SplitScreen::Item* pane = splitItem.get();
    // An input without a pane has nowhere to show a message, so the call is dropped.
    if (!pane) return;
    if (RQ_PopupMessage* p = pane->popup.get()) p->Show(key, seconds);
}

QV_COMPONENT(RQ_InputControl);
