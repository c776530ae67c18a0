#pragma once
// Canvases: the roots of UI trees.
//
//   ScreenSpaceOverlay  drawn over the screen after every camera, at scale 1: one unit is one
//                       pixel, origin bottom-left, y up. The root canvas sizes its rectangle to the
//                       screen and sits with its bottom-left corner at the screen origin.
//   ScreenSpaceCamera   drawn by worldCamera into what it renders to (the screen's viewport or its
//                       render texture), in that target's pixels; laid out like an overlay on the
//                       camera's pixel rectangle. Without a camera it behaves as an overlay.
//   WorldSpace          a rectangle placed in the 3D world (its own size and pose), drawn by every
//                       camera that sees its layer, depth-tested unless the graphic's material
//                       says otherwise.
//
// A canvas below another canvas belongs to it (takes its mode) and is drawn in its place, unless
// it overrides the sorting: then it is drawn on its own with its own sortingOrder. Canvases of
// one kind draw in ascending sortingOrder, ties in the order they were enabled.
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Camera.h"

namespace eng::ui {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
QV_ENUM_NAMES(RenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace")

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;  // the camera that draws a ScreenSpaceCamera canvas
    int sortingOrder = 0;
    bool overrideSorting = false;  // only for canvases below another canvas

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("renderMode", &Canvas::renderMode);
        f.Add("worldCamera", &Canvas::worldCamera);
        f.Add("sortingOrder", &Canvas::sortingOrder);
        f.Add("overrideSorting", &Canvas::overrideSorting);
    }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    RectTransform* rectTransform() const;
    // No canvas above it (enabled or not: a disabled canvas hides the canvases below it).
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The mode it is drawn in (its root's).
    RenderMode effectiveRenderMode() const;
    // Drawn on its own: a root canvas, or a nested one that overrides the sorting.
    bool isDrawRoot() const { return isRootCanvas() || overrideSorting; }
    int effectiveSortingOrder() const;

    // The camera a ScreenSpaceCamera canvas draws with, when it has one that is enabled.
    Camera* drawingCamera() const;
    // A root screen-space canvas lays itself out: true with its size and the world position of
    // its pivot (screen or camera-target pixels).
    bool DrivenLayout(Vec2& size, Vec3& pivotWorld) const;
    // Where screen-space canvases of this one's kind live: the screen's size, or the camera's
    // pixel rectangle (x, y, width, height) within its target.
    Vec4 screenRect() const;

    // Every enabled canvas on an active object, in the order they were enabled.
    static std::vector<Canvas*> all();
    // The draw roots of a kind, sorted for drawing (ascending order, then enable order).
    static std::vector<Canvas*> DrawRoots(RenderMode mode);

    uint64_t enableSeq() const { return enableSeq_; }

private:
    uint64_t enableSeq_ = 0;
};

}  // namespace eng::ui
