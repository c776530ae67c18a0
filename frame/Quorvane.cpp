/*
 * Fills in the scene root's behaviour: binding the editor templates, start-up, the pause flag and
 * the frame-wide tick. The instance registers itself in me_ when created, and me() falls back to a
 * search, so other code can reach the root from a static call. OnStart sets up the UI camera
 * before the G-buffer renderer, split screen and menus. After that, OnFixedStep and OnUpdate first
 * latch the clock and then call the services, and OnUpdate also polls the key that leads to
 * SwitchControl.
 */
#include "frame/Quorvane.h"

#include <algorithm>

#include "frame/GRendererSystem.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Cursor.h"
#include "frame/RQ_Probe.h"
#include "frame/RQ_Scenes.h"
#include "frame/RQ_Settings.h"
#include "frame/RQ_SettingsValues.h"
#include "library/RQ_Consts.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageEffects.h"
#include "platform/render/Material.h"
#include "platform/render/Particles.h"
#include "characters/RQ_WeaponeSelect.h"
#include "players/RQ_Control.h"
#include "players/RQ_ControlTriggers.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "players/RQ_Touchs.h"
#include "ui/RQ_AskBoxUI.h"
#include "ui/RQ_MenuEsc.h"
#include "ui/RQ_MiniMap.h"
#include "ui/RQ_PopupMessage.h"

// ---- editor data --------------------------------------------------------------------------------

void Quorvane::Ui::Describe(eng::Fields& f) {
    f.Add("NoZTetMaterial", &Ui::NoZTetMaterial);
    f.Add("miniMap", &Ui::miniMap);
    f.Add("weaponeSelect", &Ui::weaponeSelect);
    f.Add("menuEsc", &Ui::menuEsc);
    f.Add("menuTouchs", &Ui::menuTouchs);
    f.Add("loadingPrefab", &Ui::loadingPrefab);
    f.Add("PupuMessage", &Ui::PupuMessage);
    f.Add("askBoxUI", &Ui::askBoxUI);
}

// Stores a deadline, not a start time: a call at 5000 ms gives 5200, and another at 5100 moves it
// to 5300, so repeated calls extend the block.
void Quorvane::Ui::SkipEsc() { lastTimeShow = RQ_Zelqa_Time::Ms() + 200; }

void Quorvane::Weapones::Describe(eng::Fields& f) {
    f.Add("mines", &Weapones::mines);
    f.Add("rockets", &Weapones::rockets);
    f.Add("bullets", &Weapones::bullets);
}

void Quorvane::DestructionCarWindows::Describe(eng::Fields& f) {
    f.Add("medium", &DestructionCarWindows::medium);
    f.Add("big", &DestructionCarWindows::big);
}

void Quorvane::Destruction::Describe(eng::Fields& f) {
    f.Add("CrashCarWindows", &Destruction::CrashCarWindows);
    f.Add("CarExplosionLow", &Destruction::CarExplosionLow);
    f.Add("CarExplosionHi", &Destruction::CarExplosionHi);
}

void Quorvane::Game::Describe(eng::Fields& f) { f.Add("useCameraFrom", &Game::useCameraFrom); }

void Quorvane::Materials::Describe(eng::Fields& f) { f.Add("empty", &Materials::empty); }

// Each group describes its own fields, so a new template is added in its group's function.
// Run-time state such as cameraForUI, lastTimeShow and the pause flag is not listed.
void Quorvane::Describe(eng::Fields& f) {
    eng::Component::Describe(f);
    f.Add("ui", &Quorvane::ui);
    f.Add("weapones", &Quorvane::weapones);
    f.Add("destruction", &Quorvane::destruction);
    f.Add("game", &Quorvane::game);
    f.Add("materials", &Quorvane::materials);
    f.Add("temp_ControlTriggers", &Quorvane::temp_ControlTriggers);
}

// ---- singleton and pause ------------------------------------------------------------------------

Quorvane* Quorvane::me() {
    // Callers must be ready for null: there may be no current world, or no root in it.
    if (!me_.IsLive()) {
        eng::World* w = eng::World::Current();
        me_ = w ? w->FindObjectOfType<Quorvane>(true) : nullptr;
    }
    return me_.get();
}

void Quorvane::OnCreate() {
    // A live root keeps the slot, so a second one created meanwhile does not replace it.
    if (!me_.IsLive()) me_ = this;
}

void Quorvane::OnDestroy() {
    // Only the registered instance clears the slot; destroying a duplicate leaves the live root
    // reachable.
    if (me_.get() == this) me_ = nullptr;
}

void Quorvane::SetIsPaused(bool paused) {
    // Repeating the current value leaves the time scale alone, so a scale set elsewhere survives
    // until the flag really changes.
    if (paused == isPaused_) return;
    isPaused_ = paused;
    eng::Time::SetScale(paused ? 0.0f : 1.0f);
}

// With no live menu the argument has no effect and a new menu is cloned under the root. It only
// chooses between the two calls on a menu that is already there.
void Quorvane::Esc(bool joyRacePause) {
    RQ_MenuEsc* menu = RQ_MenuEsc::me.IsLive() ? RQ_MenuEsc::me.get() : nullptr;
    if (!menu) {
        // The menu opens and pauses the game itself.
        if (eng::SceneObject* t = ui.menuEsc.get()) eng::World::Current()->Clone(t, transform());
        return;
    }
    if (joyRacePause) menu->BackToGame();
    else menu->BackPressed();
}

// ---- start --------------------------------------------------------------------------------------

namespace {
template <class T>
void DestroyAll(eng::SceneObject* obj) {
    for (T* c : obj->GetComponents<T>()) {
        // Switched off first, so the component is already inactive even if its destruction
        // completes later.
        c->SetEnabled(false);
        eng::World::Current()->Destroy(c);
    }
}
}  // namespace

void Quorvane::OnStart() {
    // 1. The scene's main camera becomes the UI-only camera; the players' cameras start at its pose.
    if (eng::Camera* main = eng::Camera::main()) {
        cameraForUI = main;
        eng::Transform* t = main->transform();
        // The pose must be saved before the reset below; in the other order the players' cameras
        // would start from the origin with unit scale.
        RQ_SplitScreen::defCamTr.pos = t->position();
        RQ_SplitScreen::defCamTr.rot = t->rotation();
        RQ_SplitScreen::defCamTr.scale = t->localScale();
        t->SetPositionAndRotation({0, 0, 0}, eng::Quat{});
        t->SetLocalScale({1, 1, 1});
        eng::SceneObject* o = main->object();
        DestroyAll<eng::ImageEffect>(o);
        DestroyAll<eng::AudioListener>(o);
        main->cullingMask = int(eng::Layers::GetMask({"UI"}));
        // Clearing nothing keeps the picture already in the target, so the UI layer is drawn over
        // it.
        main->clearFlags = eng::CameraClearFlags::Nothing;
        main->renderingPath = eng::RenderingPath::Forward;
        main->depthTexture = false;
        main->useOcclusionCulling = false;
        main->allowHDR = false;
        // The camera is configured and kept in cameraForUI either way; the setting only decides
        // whether its object is active.
        o->SetActive(RQ_Settings::isUseSecondCamera());
    }
    // 2. The scene root sits at the origin.
    transform()->SetPositionAndRotation({0, 0, 0}, eng::Quat{});
    transform()->SetLocalScale({1, 1, 1});
    // 3. The G-buffer renderer.
    if (!GRendererSystem::cur.IsLive()) {
        // Created only when no live system exists, so a root that starts later shares the one
        // already running.
        eng::SceneObject* o = eng::World::Current()->CreateObject("DefferedRendererSystem", transform());
        o->AddComponent<GRendererSystem>();
    }
    // 4. Player 1.
    if (RQ_SplitScreen* split = RQ_SplitScreen::me.get()) split->Init();
    // 5. The loading curtain and the start menu (none in VR: the game starts at once).
    if (!RQ_Game_VR::isVrMode()) {
        if (eng::SceneObject* t = ui.loadingPrefab.get()) eng::World::Current()->Clone(t);
        if (eng::SceneObject* t = ui.menuEsc.get()) eng::World::Current()->Clone(t, transform());
    }
    // 6. The cursor takes its starting state (hidden and locked outside the editor unless a
    // screen that needs it is open).
    RQ_Game_Cursor::CheckState();
}

// ---- global tick --------------------------------------------------------------------------------

void Quorvane::OnFixedStep() {
    RQ_Zelqa_Time::LatchStep();
    // Refreshed here as well as in OnUpdate, because several physics steps, or none, can fall
    // between two frames.
    RQ_Game_Camera::UpdateCamerasInfo();
}

void Quorvane::OnUpdate() {
    RQ_Zelqa_Time::LatchFrame();
    RQ_Scenes::CheckOnLoad();
    if (RQ_SettingsValues* s = RQ_SettingsValues::me) s->Update();
    RQ_Game_Camera::UpdateCamerasInfo();
    RQ_Game_Cursor::UpMiddleMouseButton();
    RQ_Probe::Check();
    // F1 is read only while hidden access is granted; otherwise the key does nothing here.
    if (RQ_Consts::accesToHidden() && eng::Input::GetKeyDown(eng::KeyCode::F1)) SwitchControl();
}

// The argument is ignored, so losing focus schedules the probe update just as gaining it does.
void Quorvane::OnAppFocus(bool) { RQ_Probe::UpReflectionProbsAfter3Sec(); }

// Works on the first live keyboard input in the list and does nothing if there is none.
void Quorvane::SwitchControl() {
    RQ_InputControl* in = nullptr;
    for (const auto& r : RQ_InputControl::inputs)
        if (RQ_InputControl* i = r.get(); i && !i->IsDestroyed() && i->isInputKeyBoard) {
            in = i;
            break;
        }
    if (!in) return;
    std::vector<RQ_Control*> top;
    for (const auto& r : RQ_Control::controls) {
        RQ_Control* c = r.get();
        // Only live, enabled controls without a parent control take part, in the order of
        // RQ_Control::controls, which therefore sets the switching order.
        if (c && !c->IsDestroyed() && c->IsActiveAndEnabled() && !c->parent_control) top.push_back(c);
    }
    if (RQ_Control* cur = in->current.get()) {
        auto it = std::find(top.begin(), top.end(), cur);
        // A current control outside the list, for example one with a parent, is left as it is.
        if (it == top.end()) return;
        ++it;
        // Wraps at the end: with A, B and C in the list, B hands over to C, and C moves the
        // iterator to the end and so back to A. The list cannot be empty here, since the current
        // control was found in it.
        in->SetCurrent(it == top.end() ? top.front() : *it);
    } else if (!top.empty()) {
        in->SetCurrent(top.front());
    }
}

QV_COMPONENT(Quorvane);
