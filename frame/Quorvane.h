#pragma once
// The scene root of the main scene. It carries the editor-set template groups the rest of the game
// clones its screens, effects and projectiles from, runs the global tick (it latches the game clock
// at the start of every physics step and every frame, then calls the frame-wide services in a
// fixed order), owns the pause flag, and at start turns the scene's main camera into the UI-only
// camera, starts split screen and opens the loading curtain and the start menu.
//
// It ticks first in every pass (kTickOrder), so everything else reads the latched clock.
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Camera;
class Material;
class ParticleSystem;
}  // namespace eng

class RQ_AskBoxUI;
class RQ_Control;
class RQ_ControlTriggers;
class RQ_MiniMap;
class RQ_PopupMessage;
class RQ_Touchs;
class RQ_WeaponeSelect;

class Quorvane : public eng::Component {
public:
    static constexpr int kTickOrder = -1000;

    // Screen templates.
    struct Ui {
        std::shared_ptr<eng::Material> NoZTetMaterial;  // UI material without depth test (VR)
        eng::Ref<RQ_MiniMap> miniMap;
        eng::Ref<RQ_WeaponeSelect> weaponeSelect;
        eng::Ref<eng::SceneObject> menuEsc;             // the pause menu
        float lastTimeShow = 0;                         // real ms; Esc keys are ignored until then
        eng::Ref<RQ_Touchs> menuTouchs;
        eng::Ref<eng::SceneObject> loadingPrefab;       // the loading curtain
        eng::Ref<RQ_PopupMessage> PupuMessage;
        eng::Ref<RQ_AskBoxUI> askBoxUI;

        static void Describe(eng::Fields& f);
        // Blocks the Esc key handling for 200 ms of real time.
        void SkipEsc();
    };
    // Projectile templates; the projectile code clones the first of each.
    struct Weapones {
        std::vector<eng::Ref<eng::SceneObject>> mines;
        std::vector<eng::Ref<eng::SceneObject>> rockets;
        std::vector<eng::Ref<eng::SceneObject>> bullets;
        static void Describe(eng::Fields& f);
    };
    // Glass bursts of a breaking car window (big above a radius of 0.6).
    struct DestructionCarWindows {
        eng::Ref<eng::ParticleSystem> medium;
        eng::Ref<eng::ParticleSystem> big;
        static void Describe(eng::Fields& f);
    };
    struct Destruction {
        DestructionCarWindows CrashCarWindows;
        eng::Ref<eng::ParticleSystem> CarExplosionLow;
        eng::Ref<eng::ParticleSystem> CarExplosionHi;
        static void Describe(eng::Fields& f);
    };
    struct Game {
        eng::Ref<eng::Camera> useCameraFrom;  // every player camera copies it
        static void Describe(eng::Fields& f);
    };
    struct Materials {
        std::shared_ptr<eng::Material> empty;  // hides what it is applied to
        static void Describe(eng::Fields& f);
    };

    Ui ui;
    Weapones weapones;
    Destruction destruction;
    Game game;
    Materials materials;
    eng::Ref<RQ_ControlTriggers> temp_ControlTriggers;  // cloned under every control without one
    eng::Ref<eng::Camera> cameraForUI;

    // The template of the first local player's actor (the streamed scene's start object); null
    // when there is none.
    static inline eng::Ref<RQ_Control> g_createControlFrom;

    static void Describe(eng::Fields& f);

    // The singleton, looked up among the loaded scenes whenever unset or destroyed.
    static Quorvane* me();

    bool isPaused() const { return isPaused_; }
    // Writing a different value sets the engine's time scale to 0 (paused) or 1.
    void SetIsPaused(bool paused);

    // The pause-menu toggle.
    void Esc(bool joyRacePause);

    void OnCreate() override;
    void OnDestroy() override;
    void OnStart() override;
    void OnFixedStep() override;
    void OnUpdate() override;
    void OnAppFocus(bool focused) override;

    // The development control switch: hands the keyboard input to the next top-level control.
    static void SwitchControl();

private:
    static inline eng::Ref<Quorvane> me_;
    bool isPaused_ = false;
};
