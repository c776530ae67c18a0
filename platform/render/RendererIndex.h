#pragma once
// The renderers' spatial index: what each camera culls instead of walking every renderer.
//
// A renderer whose box follows from its own pose and mesh, and that has stood still for a while,
// waits in a uniform grid over the ground plane (cell by the centre of its box; each cell keeps a
// box around everything it ever held since it was last empty and the layers it holds). Boxes far
// larger than a cell wait in a short list of their own. Everything else (moving cars and people,
// skinned renderers, renderers without a mesh, a renderer that has just been enabled) is on the
// short list of moving renderers.
//
// A waiting renderer goes back to the moving list as soon as its transform (or a parent) moves,
// its object changes layer, its filter's mesh is replaced, its mesh's bounds are recalculated or
// a mesh filter comes or goes on its object; disabling or destroying it takes it out at once.
// So the grid's boxes are the renderers' boxes, and a query hands out every renderer whose box
// may meet the view: the caller tests each one as a walk over all renderers would.
//
// Every entry keeps its renderer's layer (objects' layer changes reach the index) and its place
// in the renderers' list, so a query reads neither renderer nor object of what it leaves out and
// hands out its finds with the key of the walk's order. A moving renderer's box is measured once
// per frame, before the cameras; until game code runs again (the first render hook), a query
// leaves out the moving renderers whose box lies outside the view. After that (the shadow pass,
// later cameras) it asks each moving renderer with a mesh for its box again (the renderer's own
// cache answers for those that did not move) and leaves out the same ones.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class Mesh;
class MeshRenderer;
class SceneObject;
class Transform;

// A view volume as six planes (from a view-projection matrix), inside where every plane is >= 0.
struct Frustum {
    Vec4 planes[6];
    void From(const Mat4& viewProj);
    // False only when the box lies wholly outside one plane.
    bool Visible(const Bounds& b) const;
};

// Squared distance from p to the nearest point of the box (0 inside it).
float SqrDistanceToBox(const Vec3& p, const Bounds& b);

class RendererIndex {
public:
    static RendererIndex& Get();

    // Off: queries hand out every enabled renderer (the walk the index replaces; for comparisons).
    static inline bool enabled = true;
    // Frames a moving renderer must stand still before it goes into the grid.
    static constexpr int kQuietFrames = 30;
    static constexpr float kCellSize = 32.0f;

    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    // Its box may have changed: out of the grid, onto the moving list.
    void Changed(MeshRenderer* r);
    // Its place in the renderers' list changed.
    void Reordered(MeshRenderer* r);
    // Once per rendered frame, before the cameras: renderers quiet for long enough go into the
    // grid, the others' boxes are measured.
    void NextFrame();
    // Game code may have run since NextFrame (a render hook): the moving renderers' boxes may be
    // out of date until the next frame.
    void Unsettle() { settled_ = false; }

    struct Query {
        Frustum frustum;
        Vec3 eye;
        uint32_t layers = ~0u;   // layers seen
        const float* cullSq = nullptr;  // per layer: squared cull distance, 0 for none (null: none)
    };
    // A renderer found, with its place in the renderers' list and its object's layer (0-31).
    struct Found {
        int order;
        int layer;
        MeshRenderer* r;
    };
    // Every renderer whose box may meet the query (in no particular order). Adds to *outOfView
    // the renderers left out for lying outside the view.
    void Collect(const Query& q, std::vector<Found>& out, int* outOfView = nullptr) const;

    int GridCount() const { return gridCount_; }
    int LargeCount() const { return int(large_.size()); }
    int MovingCount() const { return int(moving_.size()); }

private:
    enum Kind : int8_t { kNone = 0, kGrid = 1, kLarge = 2, kMoving = 3 };
    struct Entry {
        Bounds box;
        MeshRenderer* r;
        int layer;  // 0-31, as cameras' masks read layers
        int order;  // the renderer's place in the renderers' list
    };
    struct Mover {
        Bounds box;  // as measured at the last NextFrame (when haveBox)
        MeshRenderer* r;
        int layer;
        int order;
        int64_t quietSince;
        bool followsPose;  // its box follows from its pose and mesh alone
        bool haveBox;      // box is the renderer's box from the last NextFrame on
    };
    struct Cell {
        Bounds box;
        uint32_t layers = 0;
        std::vector<Entry> items;
    };
    static void OnTransform(Transform* t);
    static void OnMesh(Mesh* m);
    static void OnLayer(SceneObject* o);
    void Place(MeshRenderer* r, const Bounds& b);
    void TakeOut(MeshRenderer* r);
    void ToMoving(MeshRenderer* r);
    void WatchMesh(MeshRenderer* r, Mesh* m);
    void UnwatchMesh(MeshRenderer* r);

    int watchBit_ = -1;
    int64_t frame_ = 0;
    bool settled_ = false;  // no game code ran since NextFrame
    int gridCount_ = 0;
    std::vector<Cell> cells_;
    std::unordered_map<int64_t, int> cellOf_;
    std::vector<Entry> large_;
    std::vector<Mover> moving_;
    std::unordered_map<const Mesh*, std::vector<MeshRenderer*>> meshUsers_;
};

}  // namespace eng
