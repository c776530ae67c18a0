#pragma once
// Cameras. Screen space is pixels with the origin at the bottom-left and y up; viewport space is
// 0..1 over the camera's rect. View space has +z forward; the projection maps view depth near to
// clip z = -w and far to +w. Several cameras render each frame in the order of their depth.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/CommandList.h"
#include "platform/render/Texture.h"

namespace eng {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
QV_ENUM_NAMES(CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing")
enum class RenderingPath { Forward, Deferred };
QV_ENUM_NAMES(RenderingPath, "Forward", "Deferred")

class Camera : public Component {
public:
    Camera() = default;
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height
    Vec4 rect{0, 0, 1, 1};       // x, y, width, height in 0..1 of the target
    int cullingMask = -1;        // layer bits
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
    RenderingPath renderingPath = RenderingPath::Forward;
    float depth = 0;
    bool depthTexture = false;  // keep the depth as a texture for effects
    bool allowHDR = false;
    bool useOcclusionCulling = true;
    // Per layer (by index): renderers farther than this from the camera are not drawn; 0 (or no
    // entry) draws out to the far plane. The distances scale with QualitySettings::lodBias(), so
    // the view-distance setting moves them.
    std::vector<float> layerCullDistances;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("fieldOfView", &Camera::fieldOfView);
        f.Add("nearClipPlane", &Camera::nearClipPlane);
        f.Add("farClipPlane", &Camera::farClipPlane);
        f.Add("orthographic", &Camera::orthographic);
        f.Add("orthographicSize", &Camera::orthographicSize);
        f.Add("rect", &Camera::rect);
        f.Add("cullingMask", &Camera::cullingMask);
        f.Add("clearFlags", &Camera::clearFlags);
        f.Add("backgroundColor", &Camera::backgroundColor);
        f.Add("targetTexture", &Camera::targetTexture);
        f.Add("renderingPath", &Camera::renderingPath);
        f.Add("depth", &Camera::depth);
        f.Add("depthTexture", &Camera::depthTexture);
        f.Add("allowHDR", &Camera::allowHDR);
        f.Add("useOcclusionCulling", &Camera::useOcclusionCulling);
        f.Add("layerCullDistances", &Camera::layerCullDistances);
    }

    // The path this camera really renders with: deferred needs a device that can do it (the
    // null renderer records either).
    RenderingPath actualRenderingPath() const;
    bool SeesLayer(int layer) const { return (uint32_t(cullingMask) >> (layer & 31)) & 1u; }
    // The cull distance of a layer with the bias applied; 0 for none.
    float CullDistance(int layer) const;

    // Size of what it draws into: the target texture or the screen.
    int targetWidth() const;
    int targetHeight() const;
    // The viewport in pixels of the target: x, y, width, height.
    Vec4 pixelRect() const;
    int pixelWidth() const { return int(pixelRect().z); }
    int pixelHeight() const { return int(pixelRect().w); }
    float aspect() const;

    Mat4 projectionMatrix() const;
    // World to view (the inverse of the camera's pose without scale).
    Mat4 worldToCameraMatrix() const;
    Mat4 cameraToWorldMatrix() const;

    // x, y in pixels of the target; z the distance along the view axis (negative behind).
    Vec3 WorldToScreenPoint(Vec3 p) const;
    Vec3 ScreenToWorldPoint(Vec3 p) const;
    // x, y in 0..1 over the camera rect; z as above.
    Vec3 WorldToViewportPoint(Vec3 p) const;
    Vec3 ViewportToWorldPoint(Vec3 p) const;
    Vec3 ScreenToViewportPoint(Vec3 p) const;
    Vec3 ViewportToScreenPoint(Vec3 p) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(Vec3 p) const;
    Ray ViewportPointToRay(Vec3 p) const;

    // Command lists run at the event, in the order added.
    void AddCommandList(CameraEvent e, std::shared_ptr<CommandList> list);
    void RemoveCommandList(CameraEvent e, const std::shared_ptr<CommandList>& list);
    void RemoveAllCommandLists();
    const std::vector<std::shared_ptr<CommandList>>& CommandLists(CameraEvent e) const;

    void OnEnable() override;
    void OnDisable() override;

    // The enabled camera tagged "MainCamera" (first by creation), or null.
    static Camera* main();
    // The camera rendering right now (inside render hooks), or null.
    static Camera* current() { return current_; }
    static void SetCurrent(Camera* c) { current_ = c; }
    // Every enabled camera on an active object.
    static const std::vector<Camera*>& allCameras();

    // Hooks run for every camera just before it draws (after culling), with the camera.
    using Hook = std::function<void(Camera&)>;
    static int AddPreRenderHook(Hook h);
    static void RemovePreRenderHook(int id);
    static void RunPreRenderHooks(Camera& c);

private:
    void Unregister();
    static inline Camera* current_ = nullptr;
    int index_ = -1;
    std::vector<std::shared_ptr<CommandList>> beforeLighting_;
};

}  // namespace eng
