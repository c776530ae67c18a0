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
//
// Moving renderers with a mesh whose box follows their pose are measured by tree: the parts of a
// car move with its body, and only a few (the wheels) move under it. Each such renderer keeps its
// mesh's box in the space of the highest ancestor that was seen moving (the tree's top), with the
// local poses and parents of the transforms in between; each frame those are compared, the box is
// worked out again only for the parts that moved under the top, and the tree gets one box around
// its parts' boxes, placed by the top's pose and grown by far more than rounding can be. A query
// that finds a tree's box outside the view leaves out all its parts without measuring them; the
// parts of the other trees are handed out (the caller measures and tests them).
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
    // True only when the box lies wholly inside every plane (every box within it is visible).
    bool Contains(const Bounds& b) const;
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
    // inView: its box is sure to pass the caller's tests (in the view, and nearer than its
    // layer's cull distance), so the caller need not measure it.
    struct Found {
        int order;
        int layer;
        MeshRenderer* r;
        bool inView = false;
    };
    // Every renderer whose box may meet the query (in no particular order). Adds to *outOfView
    // the renderers left out for lying outside the view.
    void Collect(const Query& q, std::vector<Found>& out, int* outOfView = nullptr) const;

    int GridCount() const { return gridCount_; }
    int LargeCount() const { return int(large_.size()); }
    int MovingCount() const { return int(moving_.size()); }
    // Moving renderers measured with their tree at the last NextFrame.
    int TreePartCount() const {
        int n = 0;
        for (const Tree& t : trees_) n += t.parts;
        return n;
    }

private:
    enum Kind : int8_t { kNone = 0, kGrid = 1, kLarge = 2, kMoving = 3 };
    struct Entry {
        Bounds box;
        MeshRenderer* r;
        int layer;  // 0-31, as cameras' masks read layers
        int order;  // the renderer's place in the renderers' list
    };
    // How a moving renderer stands towards the trees: not looked at yet, its ancestors noted
    // (to see which of them move), measured with its tree, or measured on its own for good.
    enum TreeState : int8_t { kFresh = 0, kLearning = 1, kInTree = 2, kAlone = 3 };
    struct Mover {
        Bounds box;  // as measured at the last NextFrame (when haveBox)
        MeshRenderer* r;
        int layer;
        int order;
        int64_t quietSince;
        int tree = -1;     // its tree's place in trees_ (kInTree)
        bool followsPose;  // its box follows from its pose and mesh alone
        bool haveBox;      // box is the renderer's box from the last NextFrame on
        TreeState state = kFresh;
    };
    // Kept beside moving_, at the same place.
    static constexpr int kMaxDepth = 8;  // transforms from the renderer's own to the scene's root
    static constexpr int kMaxLinks = 4;  // transforms between the renderer and its tree's top
    struct Link {
        const Transform* t;
        const Transform* parent;
        Vec3 pos;
        Quat rot;
        Vec3 scale;
    };
    struct Chain {
        int links = 0;                // kInTree: link[0] is the renderer's own transform
        const Transform* top = nullptr;
        const Mesh* mesh = nullptr;
        Bounds local;                 // the mesh's box in the top's space
        Link link[kMaxLinks];
        int seen = 0;                 // kLearning: the ancestors as they were, and their poses
        const Transform* seenT[kMaxDepth];
        uint32_t seenPose[kMaxDepth];
    };
    struct Tree {
        const Transform* top;
        Bounds local;  // around its parts' boxes, in the top's space
        Bounds box;    // the same in the world, grown (when usable)
        uint32_t layers;
        uint32_t pose;
        int64_t movedAt;
        int parts;
        bool usable;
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
    // NextFrame's part for moving renderer i: true when it is measured with its tree this frame
    // (it stays in it, or it joins one), false when it is measured on its own.
    bool FollowTree(size_t i);
    bool JoinTree(size_t i, const Mesh* mesh);
    // The trees' boxes from their parts' and their tops' poses; the parts of trees that stood
    // still long enough go into the grid.
    void PlaceTrees();
    // The mesh's box in the top's space, from the links' poses (false: none that rounding cannot
    // spoil).
    static bool LocalBox(Chain& ch);
    // How a tree's box stands towards the query: kTreeOut (every part out of view), kTreeWhole
    // (wholly in view and nearer than the cull distance of every layer of its parts) or kTreeIn.
    enum TreeView : int8_t { kTreeUntested = 0, kTreeIn = 1, kTreeOut = 2, kTreeWhole = 3 };
    static TreeView ViewOf(const Tree& t, const Query& q);

    int watchBit_ = -1;
    int64_t frame_ = 0;
    bool settled_ = false;  // no game code ran since NextFrame
    int gridCount_ = 0;
    std::vector<Cell> cells_;
    std::unordered_map<int64_t, int> cellOf_;
    std::vector<Entry> large_;
    std::vector<Mover> moving_;
    std::vector<Chain> chains_;  // beside moving_
    std::vector<Tree> trees_;
    std::unordered_map<const Transform*, int> treeOf_;
    mutable std::vector<TreeView> treeSeen_;  // per query
    std::unordered_map<const Mesh*, std::vector<MeshRenderer*>> meshUsers_;
};

}  // namespace eng
