#pragma once
// The UI facility's queries: what a canvas draws and which elements lie under a point.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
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

// What the last build of a canvas found, kept by whoever builds it frame after frame. While the
// trees' shape, what decides which graphics are drawn and what the layout reads all stay the
// same, the next build takes the graphics from here and their rectangles as laid out then,
// without walking the tree or laying it out again.
struct UiCanvasBuild {
    // The numbers of the quads the last build put into its list (see Graphic::UpdateQuads).
    std::vector<uint64_t> made;

    // The walk; UpdateDrawList keeps it.
    struct Seen {
        struct GraphicSeen {
            Ref<Graphic> graphic;
            Ref<RectTransform> rect;  // of a drawn graphic (none: it has none and draws nothing)
            Graphic* g = nullptr;
            RectTransform* r = nullptr;
            bool drawn = false;
        };
        struct CanvasSeen {
            Ref<Canvas> canvas;
            bool enabled = false, overrideSorting = false;
        };
        const Canvas* canvas = nullptr;  // null: nothing kept
        const World* world = nullptr;
        uint64_t shape = 0, rectEdits = 0, scope = 0;
        bool driven = false;
        Vec2 drivenSize{0, 0};
        Vec3 drivenPivot{0, 0, 0};
        std::vector<GraphicSeen> graphics;     // every graphic of the objects walked, in order
        std::vector<Graphic*> drawn;           // those drawn (with a rectangle), in drawing order
        std::vector<CanvasSeen> canvases;      // every canvas below the root that was walked
        std::vector<Ref<SceneObject>> hidden;  // objects left out as inactive or going
        std::vector<std::pair<const Transform*, uint32_t>> poses;  // objects walked, the root's parents

        bool StillStands(const Canvas& root) const;
        void Clear();
    } seen;

    // Forgets the walk: the next build walks and lays out again.
    void ForgetWalk() { seen.Clear(); }
};

struct Ui {
    // The graphics a draw-root canvas draws, in drawing order: the canvas's object first, then
    // depth first with siblings in order; inactive objects, disabled graphics and disabled
    // canvases (with what lies below them) are left out, as are nested canvases that override
    // the sorting (they draw on their own).
    static std::vector<Graphic*> GraphicsOf(const Canvas& drawRoot);
    // Lays the canvas out and fills the list with its graphics' quads.
    static void BuildDrawList(const Canvas& drawRoot, UiDrawList& out);
    // The same for a canvas built frame after frame from what its last build found. While the
    // numbers of its graphics' quads are all the same the list would be the same: false, and
    // `out` is left alone. Else the list is built into `out`, `build` updated, and true.
    static bool UpdateDrawList(const Canvas& drawRoot, UiCanvasBuild& build, UiDrawList& out);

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
