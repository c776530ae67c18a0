#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiLookup.h"

namespace eng::ui {

namespace {
void Collect(const SceneObject* o, bool isRoot, std::vector<Graphic*>& out) {
    if (!o->activeInHierarchy() || o->IsDestroyed()) return;
    if (const Canvas* c = FindCanvas(o)) {
        if (!c->enabled()) return;
        if (!isRoot && c->overrideSorting) return;
    }
    for (Component* comp : o->components())
        if (Graphic* g = AsGraphic(comp); g && g->enabled() && !g->IsDestroyed()) out.push_back(g);
    for (Transform* t : o->transform()->children()) Collect(t->object(), false, out);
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
    Collect(root.object(), true, out);
    return out;
}

void Ui::BuildDrawList(const Canvas& root, UiDrawList& out) {
    std::vector<uint64_t> made;
    UpdateDrawList(root, made, out);
}

bool Ui::UpdateDrawList(const Canvas& root, std::vector<uint64_t>& made, UiDrawList& out) {
    RectTransform::BuildScope scope;
    if (RectTransform* r = root.rectTransform()) r->UpdateLayout();
    std::vector<Graphic*> graphics = GraphicsOf(root);
    const size_t before = made.size();
    size_t n = 0;
    bool same = !graphics.empty();
    for (Graphic* g : graphics) {
        RectTransform* r = g->rectTransform();
        if (!r) continue;
        r->UpdateLayout();
        uint64_t id = g->UpdateQuads();
        same = same && id != 0 && n < before && made[n] == id;
        if (n < before) made[n] = id;
        else made.push_back(id);
        graphics[n++] = g;
    }
    same = same && n == before;
    made.resize(n);
    if (same) return false;
    for (size_t i = 0; i < n; ++i) graphics[i]->Populate(out);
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
