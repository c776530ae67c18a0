#pragma once
// The rendering facility: the engine module that renders every camera each frame and draws the
// UI's draw lists (its UI passes), and the facade the rest of the engine and the tests use
// (screenshots, read-backs, what was drawn).
//
// The frame's drawing, by phase: in the render phase every camera in depth order, each followed by
// the camera canvases over its picture, with world-space canvases among its transparent surfaces;
// in the overlay phase the screen canvases over everything the cameras drew (the split-screen
// panes among it), then the frame is shown and screenshots are taken.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace eng {

class Camera;
class RenderTexture;
class UiDrawList;
namespace gfx {
class Device;
struct CameraFrame;
}

// One draw as the null backend saw it (the GL backend keeps none).
struct DrawRecord {
    std::string camera;
    // "Forward", "GBuffer", "Transparent", "Shadow", "CommandList", "Particles", "ScreenLines",
    // "UI" (a world-space canvas in a camera's view), "Overlay" (a canvas over a picture)
    std::string pass;
    std::string target;  // "Camera", "GBuffer0", ..., "Screen" or "Texture" for overlays
    std::string object;  // the renderer's object, the command list's name, or the canvas's name
    const void* mesh = nullptr;
    const void* material = nullptr;
    // Skinned draws: the bone matrices drawn with (the renderer's own, valid until it draws
    // again) and the bones per vertex; null and 0 otherwise.
    const std::vector<Mat4>* skin = nullptr;
    int skinWeights = 0;
};

struct RenderStats {
    int cameras = 0;
    int visible = 0;  // renderers that passed culling, summed over cameras
    int culled = 0;
    int draws = 0;    // mesh draws handed to the backend
    int uiLists = 0;  // UI draw lists handed to the backend (world-space ones once per camera)
};

// Where a UI draw list is drawn.
enum class UiPlace {
    Screen,  // over the screen after every camera; vertices in screen pixels
    Camera,  // over one camera's picture right after that camera; vertices in its target's pixels
    World,   // among the transparent surfaces of every camera that sees its layer; world vertices
};

struct UiSubmission {
    UiPlace place = UiPlace::Screen;
    Ref<Camera> camera;  // UiPlace::Camera
    int layer = 0;       // UiPlace::World
    std::string name;    // the canvas (what the null renderer records as the object)
    // Kept by the submitter until the frame has been drawn.
    const UiDrawList* list = nullptr;
};

enum class RenderBackend { Auto, Gl, Null };

struct RenderOptions {
    RenderBackend backend = RenderBackend::Auto;  // Auto: GL, or null when QV_RENDER=null
    int width = 1280, height = 720;
    bool visibleWindow = true;  // headless runs never show one
    // The null renderer keeps a record of every draw for Records() (tests that read what was
    // drawn ask for it). Without, it takes only what culling decided: no draw lists, lights or
    // shadow casters are built for it.
    bool keepRecords = false;
};

class RenderModule : public EngineModule {
public:
    // Subscribes DrawCameras to the render phase, DrawScreenUi and Present to the overlay phase
    // and EndFrame to the end of the frame.
    explicit RenderModule(const EngineConfig& cfg, RenderOptions opt = {});
    ~RenderModule() override;
    // One whole frame of drawing outside the loop: cameras, screen UI, shown.
    void Render();
    void DrawCameras();
    // The screen canvases, in the order submitted.
    void DrawScreenUi();
    // Shows the frame, takes the screenshots that are due and paces windowed runs.
    void Present();
    void EndFrame();

    // This frame's UI draw lists in drawing order; a later call replaces them. They are dropped
    // once the frame is shown.
    void SetUi(std::vector<UiSubmission> lists);

    gfx::Device& device() { return *device_; }
    bool IsNull() const;
    const RenderStats& stats() const { return stats_; }
    static RenderModule* Current() { return current_; }

    void RequestScreenshot(const std::string& path, int64_t frame);

private:
    void RenderCamera(Camera* cam);
    void Capture();
    static inline RenderModule* current_ = nullptr;
    EngineConfig cfg_;
    std::unique_ptr<gfx::Device> device_;
    std::unique_ptr<gfx::CameraFrame> frame_;
    RenderStats stats_;
    struct Shot {
        std::string path;
        int64_t frame;
    };
    std::vector<Shot> shots_;
    std::vector<class MeshRenderer*> visible_;
    std::vector<UiSubmission> ui_;
    bool frameOpen_ = false;
    double nextFrameAt_ = 0;
};

struct Render {
    // False when no render module runs.
    static bool Available() { return RenderModule::Current() != nullptr; }
    static bool IsNull();
    static std::string BackendName();
    // Writes a PNG of the screen once frame number `frame` (Time::Frame()) has been rendered.
    static void RequestScreenshot(const std::string& path, int64_t frame);
    // A PNG of what the screen shows now (the last rendered frame).
    static bool SaveScreenshot(const std::string& path);
    // The screen's pixels (rows bottom to top).
    static bool ReadScreen(std::vector<Color32>& px, int& w, int& h);
    static bool ReadPixels(const RenderTexture& rt, std::vector<Color32>& px);
    // The null backend's draws of the last frame (empty on GL, and unless the module was made
    // with RenderOptions::keepRecords).
    static const std::vector<DrawRecord>& Records();
    static RenderStats Stats();
    // This frame's UI draw lists (ignored without a render module).
    static void SetUi(std::vector<UiSubmission> lists);
};

}  // namespace eng
