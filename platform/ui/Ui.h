#pragma once
// The UI facility's queries: what a canvas draws and which elements lie under a point.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/UiDrawList.h"

namespace eng::ui {

class Canvas;
class Graphic;
class RectTransform;

struct UiHit {
    Graphic* graphic = nullptr;
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;  // the draw-root canvas it belongs to
    Vec2 local;                // where the point lies across the rectangle, 0..1 from its bottom-left
    float distance = 0;        // along the ray (world-space canvases), 0 on screen-space ones
};

struct Ui {
    // The graphics a draw-root canvas draws, in drawing order: the canvas's object first, then
    // depth first with siblings in order; inactive objects, disabled graphics and disabled
    // canvases (with what lies below them) are left out, as are nested canvases that override
    // the sorting (they draw on their own).
    static std::vector<Graphic*> GraphicsOf(const Canvas& drawRoot);
    // Lays the canvas out and fills the list with its graphics' quads.
    static void BuildDrawList(const Canvas& drawRoot, UiDrawList& out);
    // The same for a canvas built frame after frame: `made` holds the numbers of the quads the
    // last call put into its list (see Graphic::UpdateQuads). While they are all the same the
    // list would be the same: false, and `out` is left alone. Else the list is built into `out`,
    // `made` updated, and true.
    static bool UpdateDrawList(const Canvas& drawRoot, std::vector<uint64_t>& made, UiDrawList& out);

    // Hit-test targets (enabled graphics with raycastTarget) under a screen point, top-most
    // first: overlay canvases, then camera canvases drawn to the screen, each in descending
    // sorting order and reverse drawing order; then world-space canvases met by the ray of
    // their camera (or the main camera) through the point, nearest first.
    static std::vector<UiHit> HitTest(Vec2 screenPoint);
    // Targets on world-space canvases met by a 3D ray (a VR head ray), nearest first.
    static std::vector<UiHit> HitTest(const Ray& ray);

    // Where a ray meets a rectangle (both faces): distance along the ray and position across
    // it (0..1 inside). False when parallel, behind the ray or outside.
    static bool RaycastRect(const RectTransform& rect, const Ray& ray, float& distance, Vec2& local);
    // A screen point against a rectangle of a screen-space canvas (edges included).
    static bool ContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, Vec2& local);
};

}  // namespace eng::ui
