#pragma once
// The rendering facility: the engine module that renders every camera each frame, and the
// facade the rest of the engine and the tests use (screenshots, read-backs, what was drawn).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace eng {

class RenderTexture;
namespace gfx {
class Device;
struct CameraFrame;
}

// One draw as the null backend saw it (the GL backend keeps none).
struct DrawRecord {
    std::string camera;
    std::string pass;    // "Forward", "GBuffer", "Transparent", "Shadow", "CommandList", "Particles"
    std::string target;  // "Camera", "GBuffer0", ...
    std::string object;  // the renderer's object, or the command list's name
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
};

enum class RenderBackend { Auto, Gl, Null };

struct RenderOptions {
    RenderBackend backend = RenderBackend::Auto;  // Auto: GL, or null when QV_RENDER=null
    int width = 1280, height = 720;
    bool visibleWindow = true;  // headless runs never show one
};

class RenderModule : public EngineModule {
public:
    explicit RenderModule(const EngineConfig& cfg, RenderOptions opt = {});
    ~RenderModule() override;
    void Render() override;
    void EndFrame() override;

    gfx::Device& device() { return *device_; }
    bool IsNull() const;
    const RenderStats& stats() const { return stats_; }
    static RenderModule* Current() { return current_; }

    void RequestScreenshot(const std::string& path, int64_t frame);

private:
    void RenderCamera(class Camera* cam);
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
    // The null backend's draws of the last frame (empty on GL).
    static const std::vector<DrawRecord>& Records();
    static RenderStats Stats();
};

}  // namespace eng
