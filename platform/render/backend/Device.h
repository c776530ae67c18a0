#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// What the render layer hands a backend: one camera's finished frame description at a time, and
// the UI draw lists over a target's pixels. The GL backend draws them; the null backend records them.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandList.h"
#include "platform/render/Debug.h"
#include "platform/render/ImageEffects.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Render.h"
#include "platform/render/Screen.h"
#include "platform/render/UiDrawList.h"

namespace eng {
class MeshRenderer;
}

namespace eng::gfx {

struct DrawItem {
    std::shared_ptr<Mesh> mesh;
    int subMesh = 0;
    const Material* material = nullptr;
    Mat4 model;
    bool receiveShadows = true;
    float distance = 0;
    const MeshRenderer* renderer = nullptr;
    // Skinned: the bone matrices (mesh space to the renderer's space) and bones per vertex.
    const std::vector<Mat4>* skin = nullptr;
    int skinWeights = 4;
};

struct LightItem {
    LightType type = LightType::Point;
    Vec3 position;
    Vec3 direction;  // the way the light travels
    Color color;     // times intensity
    float range = 10;
    float cosHalfAngle = 0;
};

struct ParticleVertex {
    Vec3 position;
    Vec2 uv;
    Color32 color;
};
struct ParticleBatch {
    const Material* material = nullptr;
    size_t first = 0, count = 0;  // vertices, six per particle
};

// A world-space canvas in a camera's view, drawn after the transparent surfaces: blended,
// depth-tested unless a run's material has the float "_ZTest" at 0, never writing depth.
struct WorldUiItem {
    const UiDrawList* list = nullptr;
    std::string name;
};

// A UI draw list over a target: vertices in the target's pixels, drawn blended and untested inside
// pixelRect (x, y, width, height).
struct UiOverlay {
    std::string name;                       // "Screen", or the camera it follows
    std::shared_ptr<RenderTexture> target;  // null: the screen
    Vec4 pixelRect;
    const UiDrawList* list = nullptr;
    std::string canvas;
};

struct CameraFrame {
    const Camera* camera = nullptr;
    std::string name;
    Mat4 view, proj, viewProj;
    Vec3 position, forward;
    bool ortho = false;
    float nearZ = 0.3f, farZ = 1000;
    Vec4 pixelRect;
    int targetW = 0, targetH = 0;
    std::shared_ptr<RenderTexture> target;  // null: the screen
    CameraClearFlags clear = CameraClearFlags::Skybox;
    Color background;
    bool deferred = false, hdr = false, depthTexture = false;

    std::vector<DrawItem> opaque, transparent, shadowCasters;
    std::vector<LightItem> lights;
    // The shadow of the first light when it is directional and casts shadows.
    bool shadows = false;
    float shadowStrength = 1, shadowBias = 0.05f;
    Mat4 shadowViewProj;
    std::vector<const CommandList*> beforeLighting;
    std::vector<EffectParams> effects;
    std::vector<ParticleVertex> particleVerts;
    std::vector<ParticleBatch> particleBatches;
    const std::vector<LineSegment>* lines = nullptr;
    std::vector<WorldUiItem> worldUi;

    Color ambient;
    bool fog = false;
    FogMode fogMode = FogMode::Linear;
    Color fogColor;
    float fogDensity = 0, fogStart = 0, fogEnd = 1;
    SkyMode skyMode = SkyMode::Gradient;
    Color skyColor, horizonColor, groundColor;

    void Reset();
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool IsNull() const = 0;
    virtual std::string Name() const = 0;
    // Current drawable size of the screen.
    virtual void ScreenSize(int& w, int& h) = 0;
    virtual float Dpi() { return 0; }
    virtual void BeginFrame() = 0;
    virtual void RenderCamera(const CameraFrame& f) = 0;
    // Pixel lines over the camera's picture (its viewport), after its post-render hooks.
    virtual void DrawScreenLines(const CameraFrame& f, const std::vector<LineSegment>& lines) = 0;
    virtual void DrawUi(const UiOverlay& o) = 0;
    virtual void EndFrame() = 0;
    virtual bool ReadScreen(std::vector<Color32>& px, int& w, int& h) = 0;
    virtual bool ReadTexture(const RenderTexture& rt, std::vector<Color32>& px) = 0;
    virtual const std::vector<DrawRecord>* Records() const { return nullptr; }
    // False: the backend draws and records nothing of what it is handed (a null device that
    // keeps no records), so the front end builds no draw lists, lights or shadow casters for it
    // (it still culls, runs the hooks and counts the draws).
    virtual bool TakesDrawLists() const { return true; }

    // Window and display.
    virtual void SetWindowMode(int w, int h, bool fullScreen) = 0;
    virtual bool FullScreen() const { return false; }
    virtual std::vector<DisplayInfo> Displays() = 0;
    virtual std::vector<Resolution> Modes() = 0;
    virtual int CurrentDisplay() { return 0; }
    virtual void MoveToDisplay(int) {}
    virtual void SetVSync(int) {}
};

struct WindowConfig {
    int width = 1280, height = 720;
    bool visible = true;
    std::string title = "Quorvane";
};

// keepRecords: it records every draw it is handed (else it takes no draw lists).
std::unique_ptr<Device> CreateNullDevice(int w, int h, bool keepRecords);
// Null with *error when no GL 3.3 context can be had.
std::unique_ptr<Device> CreateGlDevice(const WindowConfig& cfg, std::string* error);

}  // namespace eng::gfx
