#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLookup.h"

namespace eng::ui {

namespace {
// The graphics drawn under o in drawing order. With `seen`, also what decided it, so that a
// later build can tell whether a walk would find the same (UiCanvasBuild).
void Collect(const SceneObject* o, bool isRoot, std::vector<Graphic*>& out, UiCanvasBuild::Seen* seen) {
    if (!o->activeInHierarchy() || o->IsDestroyed()) {
        if (seen) seen->hidden.push_back(const_cast<SceneObject*>(o));
        return;
    }
    if (seen) seen->poses.push_back({o->transform(), 0});
    if (const Canvas* c = FindCanvas(o)) {
        if (seen && !isRoot) seen->canvases.push_back({const_cast<Canvas*>(c), c->enabled(), c->overrideSorting});
        if (!c->enabled()) return;
        if (!isRoot && c->overrideSorting) return;
    }
    for (Component* comp : o->components())
        if (Graphic* g = AsGraphic(comp)) {
            const bool drawn = g->enabled() && !g->IsDestroyed();
            if (seen) {
                RectTransform* r = drawn ? g->rectTransform() : nullptr;
                seen->graphics.push_back({g, r, g, r, drawn});
            }
            if (drawn) out.push_back(g);
        }
    for (Transform* t : o->transform()->children()) Collect(t->object(), false, out, seen);
}

// Local position across the rectangle (0..1) of a world point on its plane.
Vec2 LocalUv(const RectTransform& r, Vec3 world) {
    Vec3 lp = r.transform()->InverseTransformPoint(world);
    Vec4 rc = r.rect();
    return {rc.z != 0 ? (lp.x - rc.x) / rc.z : 0.0f, rc.w != 0 ? (lp.y - rc.y) / rc.w : 0.0f};
}

bool Inside(Vec2 uv) {
    const float e = 1e-5f;
    return uv.x >= -e && uv.x <= 1 + e && uv.y >= -e && uv.y <= 1 + e;
}

void HitCanvas(Canvas* root, const Ray* ray, Vec2 point, std::vector<UiHit>& out) {
    std::vector<Graphic*> gs = Ui::GraphicsOf(*root);
    for (auto it = gs.rbegin(); it != gs.rend(); ++it) {
        Graphic* g = *it;
        RectTransform* r = g->rectTransform();
        if (!g->raycastTarget || !r) continue;
        UiHit h;
        bool hit = ray ? Ui::RaycastRect(*r, *ray, h.distance, h.local) : Ui::ContainsScreenPoint(*r, point, h.local);
        if (!hit) continue;
        h.graphic = g;
        h.rect = r;
        h.canvas = root;
        out.push_back(h);
    }
}
}  // namespace

std::vector<Graphic*> Ui::GraphicsOf(const Canvas& root) {
    std::vector<Graphic*> out;
    if (!root.enabled()) return out;
    Collect(root.object(), true, out, nullptr);
    return out;
}

void Ui::BuildDrawList(const Canvas& root, UiDrawList& out) {
    UiCanvasBuild build;
    UpdateDrawList(root, build, out);
}

// Whether a walk and layout of the canvas now would find what the last build found: the trees'
// shape, every state the walk looked at, the setters' count, the canvas's own placement and the
// pose of every object walked (and of those above the canvas) are the same.
bool UiCanvasBuild::Seen::StillStands(const Canvas& root) const {
    const World* w = root.object()->world();
    if (canvas != &root || !w || w != world || w->shapeVersion() != shape || RectTransform::Edits() != rectEdits ||
        !root.enabled())
        return false;
    // The shape is the same, so every object walked is still there.
    for (const auto& [t, version] : poses)
        if (t->PoseVersion() != version) return false;
    Vec2 size;
    Vec3 pivot;
    const bool isDriven = root.DrivenLayout(size, pivot);
    if (isDriven != driven || (isDriven && (size != drivenSize || pivot != drivenPivot))) return false;
    for (const CanvasSeen& c : canvases) {
        const Canvas* p = c.canvas.get();
        if (!p || p->IsDestroyed() || p->enabled() != c.enabled || p->overrideSorting != c.overrideSorting) return false;
    }
    for (const Ref<SceneObject>& o : hidden)
        if (const SceneObject* p = o.get(); p && p->activeInHierarchy() && !p->IsDestroyed()) return false;
    for (const GraphicSeen& s : graphics) {
        const Graphic* g = s.graphic.get();
        if (!g || (g->enabled() && !g->IsDestroyed()) != s.drawn) return false;
        if (!s.drawn) continue;
        if (!g->object()->activeInHierarchy()) return false;
        if (const RectTransform* r = s.rect.get(); s.r && (!r || r->IsDestroyed())) return false;
    }
    return true;
}

void UiCanvasBuild::Seen::Clear() {
    canvas = nullptr;
    world = nullptr;
    graphics.clear();
    drawn.clear();
    canvases.clear();
    hidden.clear();
    poses.clear();
}

bool Ui::UpdateDrawList(const Canvas& root, UiCanvasBuild& build, UiDrawList& out) {
    UiCanvasBuild::Seen& seen = build.seen;
    // Kept: the graphics as the last walk found them, their rectangles as its layout left them.
    const bool kept = seen.StillStands(root);
    RectTransform::BuildScope scope = kept ? RectTransform::BuildScope(seen.scope) : RectTransform::BuildScope();
    if (!kept) {
        // Walk and lay out: the canvas first, then each drawn graphic's rectangle (and what is
        // above it) in drawing order.
        seen.Clear();
        if (RectTransform* r = root.rectTransform()) r->UpdateLayout();
        std::vector<Graphic*> unused;
        if (root.enabled()) Collect(root.object(), true, unused, &seen);
        for (const UiCanvasBuild::Seen::GraphicSeen& s : seen.graphics)
            if (s.drawn && s.r) {
                s.r->UpdateLayout();
                seen.drawn.push_back(s.g);
            }
    }
    std::vector<uint64_t>& made = build.made;
    const size_t n = seen.drawn.size();
    bool same = n != 0 && n == made.size();
    made.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t id = seen.drawn[i]->UpdateQuads();
        same = same && id != 0 && made[i] == id;
        made[i] = id;
    }
    if (!kept) {
        // What the walk saw, as the layout left it.
        for (const Transform* t = root.transform()->parent(); t; t = t->parent()) seen.poses.push_back({t, 0});
        for (auto& [t, version] : seen.poses) version = t->PoseVersion();
        seen.canvas = &root;
        seen.world = root.object()->world();
        seen.shape = seen.world ? seen.world->shapeVersion() : 0;
        seen.rectEdits = RectTransform::Edits();
        seen.scope = scope.id();
        seen.driven = root.DrivenLayout(seen.drivenSize, seen.drivenPivot);
    }
    if (same) return false;
    for (Graphic* g : seen.drawn) g->Populate(out);
    return true;
}

bool Ui::RaycastRect(const RectTransform& r, const Ray& ray, float& distance, Vec2& local) {
    Vec3 c[4];
    r.GetWorldCorners(c);
    Vec3 n = Vec3::Cross(c[1] - c[0], c[3] - c[0]);
    float nl = n.Magnitude();
    if (nl < 1e-12f) return false;
    n = n / nl;
    float denom = Vec3::Dot(ray.direction, n);
    if (std::fabs(denom) < 1e-8f) return false;
    float t = Vec3::Dot(c[0] - ray.origin, n) / denom;
    if (t < 0) return false;
    Vec2 uv = LocalUv(r, ray.GetPoint(t));
    if (!Inside(uv)) return false;
    distance = t;
    local = uv;
    return true;
}

bool Ui::ContainsScreenPoint(const RectTransform& r, Vec2 p, Vec2& local) {
    // Screen-space canvases are flat in x and y: cast along +z through the point.
    float d;
    return RaycastRect(r, Ray({p.x, p.y, -1e6f}, {0, 0, 1}), d, local);
}

std::vector<UiHit> Ui::HitTest(Vec2 point) {
    std::vector<UiHit> out;
    auto topFirst = [](RenderMode m) {
        auto roots = Canvas::DrawRoots(m);
        std::reverse(roots.begin(), roots.end());
        return roots;
    };
    for (Canvas* c : topFirst(RenderMode::ScreenSpaceOverlay)) HitCanvas(c, nullptr, point, out);
    for (Canvas* c : topFirst(RenderMode::ScreenSpaceCamera)) {
        Camera* cam = c->drawingCamera();
        if (cam && cam->targetTexture) continue;  // drawn into a texture, not onto the screen
        HitCanvas(c, nullptr, point, out);
    }
    std::vector<UiHit> world;
    for (Canvas* c : topFirst(RenderMode::WorldSpace)) {
        Camera* cam = c->rootCanvas()->worldCamera.get();
        if (!cam || !cam->IsActiveAndEnabled()) cam = Camera::main();
        if (!cam) continue;
        Ray ray = cam->ScreenPointToRay({point.x, point.y, 0});
        HitCanvas(c, &ray, point, world);
    }
    std::stable_sort(world.begin(), world.end(), [](const UiHit& a, const UiHit& b) { return a.distance < b.distance; });
    out.insert(out.end(), world.begin(), world.end());
    return out;
}

std::vector<UiHit> Ui::HitTest(const Ray& ray) {
    std::vector<UiHit> out;
    auto roots = Canvas::DrawRoots(RenderMode::WorldSpace);
    std::reverse(roots.begin(), roots.end());
    for (Canvas* c : roots) HitCanvas(c, &ray, {}, out);
    std::stable_sort(out.begin(), out.end(), [](const UiHit& a, const UiHit& b) { return a.distance < b.distance; });
    return out;
}

}  // namespace eng::ui
