/*
 * Keeps the list of enabled cameras and the pre-render hooks, and converts points between world,
 * viewport and screen space. OnEnable and Unregister keep the camera list and each camera's index_
 * in step. For the maths, pixelRect feeds aspect, which feeds projectionMatrix, and the point
 * conversions combine that with the camera's pose. Matrices are rebuilt on each call, so a changed
 * field takes effect at the next call.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Render.h"

namespace eng {

QV_COMPONENT(Camera);

namespace {
// Built on first use, so a camera enabled during static initialisation already finds a list. A
// camera's index_ is its position here, or -1 when it is absent.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> r;
    return r;
}
struct HookEntry {
    int id;
    Camera::Hook fn;
};
std::vector<HookEntry>& Hooks() {
    static std::vector<HookEntry> h;
    return h;
}
int g_nextHook = 1;
}  // namespace

float Camera::CullDistance(int layer) const {
    // The negative test must come first, because the cast would turn -1 into a huge index.
    if (layer < 0 || size_t(layer) >= layerCullDistances.size()) return 0;
    const float d = layerCullDistances[size_t(layer)];
    // With a bias of 2, a stored distance of 50 culls at 100.
    return d > 0 ? d * QualitySettings::lodBias() : 0;
}

Camera::~Camera() {
    Unregister();
    // Otherwise current() would hand out a pointer to a destroyed camera.
    if (current_ == this) current_ = nullptr;
}
void Camera::OnEnable() {
    // A second enable must not add a duplicate, since one index_ can describe only one entry.
    if (index_ >= 0) return;
    index_ = int(Registry().size());
    Registry().push_back(this);
}
void Camera::OnDisable() { Unregister(); }
void Camera::Unregister() {
    // Makes repeated calls harmless, as when the destructor runs after OnDisable.
    if (index_ < 0) return;
    auto& r = Registry();
    r.erase(r.begin() + index_);
    // The erase shifts later cameras down by one. Removing index 1 of 4 turns indices 2 and 3 into
    // 1 and 2.
    for (size_t i = size_t(index_); i < r.size(); ++i) r[i]->index_ = int(i);
    index_ = -1;
}

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

Camera* Camera::main() {
    Camera* best = nullptr;
    // The registry is in enabling order, so the lowest creation number is searched for instead of
    // taking the first match.
    for (Camera* c : Registry())
        if (c->object()->CompareTag("MainCamera") && !c->IsDestroyed())
            if (!best || c->CreationSeq() < best->CreationSeq()) best = c;
    return best;
}

int Camera::AddPreRenderHook(Hook h) {
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
    // hook.
    int id = g_nextHook++;
    Hooks().push_back({id, std::move(h)});
    return id;
}
void Camera::RemovePreRenderHook(int id) {
    auto& h = Hooks();
    h.erase(std::remove_if(h.begin(), h.end(), [id](const HookEntry& e) { return e.id == id; }), h.end());
}
void Camera::RunPreRenderHooks(Camera& c) {
    // A hook removed during this pass still runs in it, and one added waits for the next call.
    auto copy = Hooks();  // a hook may add or remove hooks
    for (auto& e : copy) e.fn(c);
}

RenderingPath Camera::actualRenderingPath() const { return renderingPath; }

const std::vector<std::shared_ptr<CommandList>>& Camera::CommandLists(CameraEvent) const { return beforeLighting_; }

void Camera::AddCommandList(CameraEvent, std::shared_ptr<CommandList> list) {
    // Null lists are dropped here, so whoever walks the stored lists finds no null entry.
    if (list) beforeLighting_.push_back(std::move(list));
}
void Camera::RemoveCommandList(CameraEvent, const std::shared_ptr<CommandList>& list) {
    // Removes every entry for this list, even if it was added more than once.
    beforeLighting_.erase(std::remove(beforeLighting_.begin(), beforeLighting_.end(), list), beforeLighting_.end());
}
void Camera::RemoveAllCommandLists() { beforeLighting_.clear(); }

int Camera::targetWidth() const { return targetTexture ? targetTexture->width() : App::ScreenWidth(); }
int Camera::targetHeight() const { return targetTexture ? targetTexture->height() : App::ScreenHeight(); }

Vec4 Camera::pixelRect() const {
    float tw = float(targetWidth()), th = float(targetHeight());
    float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
    float x1 = Clamp01(rect.x + rect.z), y1 = Clamp01(rect.y + rect.w);
    // Both edges are rounded and the size is their difference, so neighbouring rects share an
    // edge. On a target 1001 wide, a split at 0.5 rounds 500.5 to 501, giving widths 501 and 500.
    // The minimum of 1 keeps later divisions by the size valid.
    float px = std::round(x0 * tw), py = std::round(y0 * th);
    float pw = std::max(std::round(x1 * tw) - px, 1.0f), ph = std::max(std::round(y1 * th) - py, 1.0f);
    return {px, py, pw, ph};
}

float Camera::aspect() const {
    Vec4 r = pixelRect();
    return r.w > 0 ? r.z / r.w : 1.0f;
}

Mat4 Camera::projectionMatrix() const {
    float a = aspect();
    // Keeps near positive and far beyond it: near 0.3 with far 0.1 gives far 0.301.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    // Size 5 with aspect 2 shows 10 units vertically and 20 horizontally.
    if (orthographic) return Mat4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
    return Mat4::Perspective(fieldOfView, a, n, f);
}

Mat4 Camera::cameraToWorldMatrix() const {
    // Unit scale keeps view depth in world units even when the object is scaled.
    return Mat4::TRS(transform()->position(), transform()->rotation(), Vec3::One());
}
Mat4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().Inverse(); }

Vec3 Camera::WorldToViewportPoint(Vec3 p) const {
    Vec3 v = worldToCameraMatrix().MultiplyPoint3x4(p);
    Vec4 c = projectionMatrix() * Vec4(v.x, v.y, v.z, 1);
    // A point level with the camera in perspective has w near 0, so a tiny value stands in to
    // avoid dividing by zero.
    float w = std::fabs(c.w) < 1e-12f ? 1e-12f : c.w;
    return {c.x / w * 0.5f + 0.5f, c.y / w * 0.5f + 0.5f, v.z};
}
Vec3 Camera::ViewportToWorldPoint(Vec3 p) const {
    Mat4 P = projectionMatrix();
    float z = p.z;
    // Recovers the clip w for this depth from the matrix's bottom row, so the same inverse serves
    // both perspective and orthographic cameras.
    float w = P.At(3, 2) * z + P.At(3, 3);
    float nx = p.x * 2 - 1, ny = p.y * 2 - 1;
    // Undoes the projection for x and y, where x 0.75 has become 0.5 in clip range, and keeps z as
    // the view depth.
    Vec3 v{(nx * w - P.At(0, 3) - P.At(0, 2) * z) / P.At(0, 0), (ny * w - P.At(1, 3) - P.At(1, 2) * z) / P.At(1, 1), z};
    return cameraToWorldMatrix().MultiplyPoint3x4(v);
}
Vec3 Camera::ScreenToViewportPoint(Vec3 p) const {
    Vec4 r = pixelRect();
    return {(p.x - r.x) / r.z, (p.y - r.y) / r.w, p.z};
}
Vec3 Camera::ViewportToScreenPoint(Vec3 p) const {
    Vec4 r = pixelRect();
    return {r.x + p.x * r.z, r.y + p.y * r.w, p.z};
}
Vec3 Camera::WorldToScreenPoint(Vec3 p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
Vec3 Camera::ScreenToWorldPoint(Vec3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(Vec3 p) const {
    float n = std::max(nearClipPlane, 1e-4f);
    // Two depths at the same viewport point give the direction, which also works for orthographic
    // cameras, whose rays are parallel.
    Vec3 a = ViewportToWorldPoint({p.x, p.y, n});
    Vec3 b = ViewportToWorldPoint({p.x, p.y, n + 1});
    return Ray(a, b - a);
}
Ray Camera::ScreenPointToRay(Vec3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

}  // namespace eng
