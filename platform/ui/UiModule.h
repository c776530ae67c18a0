#pragma once
// The UI facility in the frame: after every component's OnLateUpdate it lays out every canvas,
// turns the canvases into draw lists and hands them to the renderer (screen-overlay canvases
// after every camera, camera canvases after their camera into its target, world-space canvases
// into the world), together with the developer overlay. Headless with the null renderer the
// same lists are built and recorded as draws.
#include <memory>

#include "platform/core/Engine.h"

namespace eng::ui {

namespace backend {
class UiRenderer;
class ImGuiOverlay;
}  // namespace backend

struct UiStats {
    int canvases = 0;  // draw-root canvases with something to draw
    int quads = 0;
    int overlayItems = 0;
};

class UiModule : public EngineModule {
public:
    explicit UiModule(const EngineConfig& cfg);
    ~UiModule() override;
    void Render() override;
    void EndFrame() override;

    static UiModule* Current() { return current_; }
    // Builds this frame's UI now (the frame does it after OnLateUpdate).
    void BuildFrame();
    const UiStats& stats() const { return stats_; }

private:
    void EnsureBuilder();
    static inline UiModule* current_ = nullptr;
    EngineConfig cfg_;
    std::unique_ptr<backend::UiRenderer> renderer_;
    std::unique_ptr<backend::ImGuiOverlay> imgui_;
    UiStats stats_;
    int64_t builtFrame_ = -1;
};

}  // namespace eng::ui
