/*
 * Keeps a list of the enabled canvases and works out, by walking up the transform parents, which
 * root a nested canvas belongs to and which render mode, sorting order and pixel rectangle apply
 * to it. OnEnable and OnDisable maintain the list, all() reads it, and DrawRoots filters and sorts
 * it for one render mode. Roots and orders are not cached here, so a change of parent shows at the
 * next call.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLookup.h"

namespace eng::ui {

QV_COMPONENT(Canvas);

namespace {
// Refs, not pointers: a world torn down without callbacks leaves no dangling entries.
std::vector<Ref<Canvas>>& Registry() {
    static std::vector<Ref<Canvas>> list;
    return list;
}
uint64_t g_enableSeq = 0;
}  // namespace

void Canvas::OnCreate() { RectTransform::Of(object()); }

void Canvas::OnEnable() {
    // A canvas enabled again gets a higher number, so it moves after others of equal sorting order
    // in DrawRoots.
    enableSeq_ = ++g_enableSeq;
    auto& r = Registry();
    // Dropping its own entry first keeps the canvas listed once, even if it is enabled twice in a
    // row.
    r.erase(std::remove_if(r.begin(), r.end(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; }),
            r.end());
    r.push_back(this);
}

void Canvas::OnDisable() {
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; }),
            r.end());
}

std::vector<Canvas*> Canvas::all() {
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& c : Registry())
        if (Canvas* p = c.get(); p && !p->IsDestroyed()) out.push_back(p);
    return out;
}

RectTransform* Canvas::rectTransform() const { return FindRect(object()); }

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // The walk goes on past the first canvas found, so the topmost one wins; enabled() is not
    // checked.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = FindCanvas(t->object())) root = c;
    return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

RenderMode Canvas::effectiveRenderMode() const { return rootCanvas()->renderMode; }

int Canvas::effectiveSortingOrder() const {
    // A nested canvas that does not override the sorting draws as part of the canvas above it.
    for (const Canvas* c = this; c;) {
        // With a root of order 5, a nested canvas of order 9 yields 5, or 9 if it overrides.
        if (c->overrideSorting || c->isRootCanvas()) return c->sortingOrder;
        const Canvas* up = nullptr;
        for (Transform* t = c->transform()->parent(); t && !up; t = t->parent())
            if (Canvas* p = FindCanvas(t->object())) up = p;
        c = up;
    }
    return sortingOrder;
}

Camera* Canvas::drawingCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* cam = root->worldCamera.get();
    if (!cam || cam->IsDestroyed() || !cam->IsActiveAndEnabled()) return nullptr;
    return cam;
}

Vec4 Canvas::screenRect() const {
    if (Camera* cam = drawingCamera()) return cam->pixelRect();
    return {0, 0, float(App::ScreenWidth()), float(App::ScreenHeight())};
}

bool Canvas::DrivenLayout(Vec2& size, Vec3& pivotWorld) const {
    // On false, size and pivotWorld are left untouched.
    if (!enabled() || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return false;
    const RectTransform* r = rectTransform();
    if (!r) return false;
    Vec4 s = screenRect();
    size = {s.z, s.w};
    Vec2 p = r->pivot();
    // One world unit is one pixel: a rectangle at x 400, 400 wide, with pivot 0.5 gives 600.
    pivotWorld = {s.x + p.x * s.z, s.y + p.y * s.w, 0};
    return true;
}

std::vector<Canvas*> Canvas::DrawRoots(RenderMode mode) {
    std::vector<Canvas*> out;
    for (Canvas* c : all()) {
        if (!c->object()->activeInHierarchy() || !c->isDrawRoot()) continue;
        if (c->effectiveRenderMode() != mode) continue;
        // A nested canvas inside a disabled canvas is not drawn.
        bool hidden = false;
        for (Transform* t = c->transform()->parent(); t && !hidden; t = t->parent())
            if (Canvas* p = FindCanvas(t->object()); p && !p->enabled()) hidden = true;
        if (!hidden) out.push_back(c);
    }
    // Orders 2, 0, 0 with enable numbers 1, 5, 3 come out as numbers 3, 5, 1.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        int oa = a->effectiveSortingOrder(), ob = b->effectiveSortingOrder();
        if (oa != ob) return oa < ob;
        return a->enableSeq() < b->enableSeq();
    });
    return out;
}

}  // namespace eng::ui
