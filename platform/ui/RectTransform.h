#pragma once
// Rectangle transforms: the layout of a UI element inside its parent's rectangle.
//
// A RectTransform sits beside the object's Transform and drives its local x and y. The element's
// size is (anchorMax - anchorMin) x parent size + sizeDelta; its pivot lies at the anchor
// reference point (the anchors' corners blended by the pivot) plus anchoredPosition. Rotation,
// scale and z stay the Transform's own, so world corners follow every parent, rotated or scaled.
//
// Local rectangle: x, y of its bottom-left corner relative to the pivot, width, height. World
// corners come in the order 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right, in the
// rectangle's own frame (a rectangle turned by 90 degrees turns its corners with it). On a
// screen-overlay canvas world units are screen pixels, origin bottom-left, y up.
//
// The layout is pulled: every read brings the element (and its parents) up to date, so a change
// of a parent's size, a re-parenting or a direct write to the Transform's local position is seen
// at the next read. A direct write to the local position moves the anchored position with it.
#include "platform/core/Object.h"

namespace eng::ui {

class Canvas;

class RectTransform : public Component {
public:
    static void Describe(Fields& f);

    // The element's own rectangle, or one added to the object when it has none.
    static RectTransform* Of(SceneObject* obj);

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const;
    Vec2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    // Moves the pivot without moving the anchored position (the rectangle shifts around it).
    void SetPivot(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);

    // Local rectangle (x, y, width, height) relative to the pivot.
    Vec4 rect() const;
    Vec2 size() const;
    // Corners in the order described above.
    void GetLocalCorners(Vec3 out[4]) const;
    void GetWorldCorners(Vec3 out[4]) const;

    // The parent's RectTransform, or null when the parent is a plain Transform (its rectangle
    // counts as an empty one at its origin) or there is no parent.
    RectTransform* parentRect() const;
    // Brings this element's local pose in line with its layout now (reads do it anyway).
    void UpdateLayout() const;

    // Set by a root canvas that sizes and places its own rectangle (screen or camera target).
    bool drivenByCanvas() const { return driven_; }

    // While a canvas is turned into a draw list nothing but the layout itself moves elements:
    // inside this scope each element is laid out once and its rectangle kept until the scope
    // ends (every graphic's own walk to the root and back is not repeated for each of them).
    // A build that finds nothing changed since an earlier one reopens that one's scope (its
    // elements' rectangles as laid out then).
    class BuildScope {
    public:
        BuildScope();
        explicit BuildScope(uint64_t reopen);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
        uint64_t id() const { return id_; }

    private:
        uint64_t outer_, id_;
    };
    // Moves on with every call of a setter above that changes a value, on any element.
    static uint64_t Edits();

    void OnCreate() override;

private:
    friend class Canvas;
    Vec2 AnchorReference(const Vec4& parent) const;
    Vec4 ParentRectNow() const;
    void ApplyLocal(const Vec4& parent) const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    mutable Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};
    bool driven_ = false;
    // What the layout last wrote into the Transform, to tell our writes from others'.
    mutable Vec3 lastLocal_{0, 0, 0};
    mutable bool synced_ = false;
    // The build scope it was last laid out in, with its rectangle then.
    mutable uint64_t laidOutIn_ = 0;
    mutable Vec4 rectInBuild_{0, 0, 0, 0};
};

}  // namespace eng::ui
