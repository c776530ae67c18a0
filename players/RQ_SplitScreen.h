#pragma once
// Split screen: one to four local players, each with a pane of the screen. A pane owns the
// player's input object "UserInput [n]", the pane canvas "Canvas" whose first image shows the
// player's camera picture, the camera holder "Camera Tr" with a clone of the player camera
// template, the render texture the camera draws into, the popup, crosshair, fade and blood
// overlays, and the making of the player's person. The singleton lays the panes out for the
// player count and keeps the render textures at the resolution setting.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Camera;
class RenderTexture;
namespace ui {
class RawImage;
class Image;
class Sprite;
}  // namespace ui
}  // namespace eng

class RQ_AABB;
class RQ_Control;
class RQ_InputControl;
class RQ_PopupMessage;

class RQ_SplitScreen : public eng::Component {
public:
    // The layout of the pane rectangles on a w x h area. A rectangle is an anchored position and
    // size in pixels measured from the top-left corner with y growing upward (a pane below the
    // top has a negative y), a turn about the view axis in degrees, and a shown flag.
    struct Rect {
        eng::Vec2 pos;
        eng::Vec2 size;
        float rotation = 0;
        bool shown = true;
        bool exists = false;  // the layout was given this rectangle
    };
    struct Align {
        std::array<Rect, 4> splits{};
        float w = 0;
        float h = 0;
        Align(float width, float height) : w(width), h(height) {}
        // Lays the existing rectangles out for c players. isPhone: Android or iOS.
        void Do(int c, bool isPhone);
        void Do(int c);
    };

    // One pane. Held by shared pointer: the player's input keeps it too.
    struct Item {
        enum class FadeState : int32_t { Unfaded = 0, Faded = 1, MoveToFade = 2, MoveToUnfade = 3 };

        eng::Ref<eng::Transform> camParentTr;  // "Camera Tr"
        eng::Ref<eng::Camera> cam;             // the player camera (the input's viewCamera)
        std::shared_ptr<eng::RenderTexture> target;
        int32_t index = 0;
        eng::Ref<eng::ui::RawImage> img;       // the pane image; its rectangle is the pane
        eng::Ref<RQ_InputControl> inputControl;
        eng::Ref<eng::SceneObject> ui;         // the pane canvas "Canvas"
        bool isEnabled = false;
        bool controlCreated = false;
        eng::Ref<RQ_PopupMessage> popup;
        eng::Ref<eng::ui::Image> weaponePointer;  // "Pointer"
        eng::Ref<eng::ui::Image> imgFade;         // "Fade"
        eng::Ref<eng::ui::Image> imgBlood;        // "Blood"
        float fadeShowTime = 0;
        float bloodShowTime = 0;
        FadeState fadeState = FadeState::Unfaded;

        explicit Item(int32_t i) : index(i) {}
        ~Item();

        void SetEnable(bool on, int count);
        void SetFade(bool on);
        void ShowBlood();
        // The crosshair of the selected hand weapon (null: none); shown only with a sprite.
        void SetPointer(std::shared_ptr<eng::ui::Sprite> crosshair);
        void OverlayToTop();
        bool isUsed() const;
        eng::Camera* GetViewCamera() const;
        void UpTouchsIfNeed(bool force);
        // Size, render target, path, effects and placement of the pane.
        void UpResolution();
        // Once a frame (from the singleton).
        void Update();
        bool canNowCreateControl() const;
        void CreatePlayer();
        void UpCamSettingFrom();
        // Switches the camera's image effects from the render settings.
        void UpPostEffects(bool forcedOff);
        // Keyboard, mouse and pad assignment for this pane with n players.
        void UpInputFrom(int n);
        void CreateUI();
        void CreateCamera();
        void CheckSize(int tw, int th);
        void UpFade();
        void UpBlood();
        // The pane size in pixels (the image's rectangle).
        eng::Vec2 PaneSize() const;

        eng::Ref<RQ_Control> rememberedCar;  // a start object that is a car
    };

    static inline eng::Ref<RQ_SplitScreen> me;
    static inline eng::Ref<eng::Camera> camSettingFrom;
    // Global pose given to new camera holders (identity until the scene root stores the main
    // camera's pose before Init).
    static inline RQ_Zelqa_Node::mTr defCamTr{};

    eng::Ref<eng::SceneObject> SplitScreenUI;  // the pane canvas template
    std::array<std::shared_ptr<Item>, 4> items{};
    int32_t w = 0;
    int32_t h = 0;
    eng::Ref<eng::Camera> mainCamera;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("SplitScreenUI", &RQ_SplitScreen::SplitScreenUI);
    }

    RQ_SplitScreen() = default;
    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

    // Makes the four panes and sets one player; only while count is 0.
    void Init();
    // Number of players 1..4; 0 before Init. SetCount re-lays the panes out.
    int32_t count() const { return count_; }
    void SetCount(int32_t c);
    void SetSplitCount(int32_t c) { SetCount(c); }
    // Lays out and refreshes the panes.
    void UpResolution();
    Item* ItemAt(int i) const;
    // The input of the n-th pane in use, or null.
    static RQ_InputControl* GetUserInputByIndex(int n);
    static bool isCamIntersect(const RQ_AABB& box);
    static void SetCameraSettingFrom(eng::Camera* cam);

private:
    int32_t count_ = 0;
};

QV_ENUM_NAMES(RQ_SplitScreen::Item::FadeState, "Unfaded", "Faded", "MoveToFade", "MoveToUnfade")
