#pragma once
// The UI facility in the frame: in the late-update phase (after every component's OnLateUpdate)
// it lays out every canvas, turns the canvases into draw lists and hands them to the render
// facility, which draws them in its UI passes: camera canvases over their camera's picture, world-
// space canvases in the scene, screen-overlay canvases over everything the cameras drew, and the
// developer overlay on top. Headless with the null renderer the same lists are built and recorded.
// The UI puts nothing of its own into the world.
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/UiDrawList.h"

namespace eng::ui {

namespace backend {
class ImGuiOverlay;
}  // namespace backend

struct UiStats {
    int canvases = 0;  // draw-root canvases with something to draw
    int quads = 0;
    int overlayItems = 0;
    int changedLists = 0;  // canvases whose lists differ from the frame before (uploaded again)
};

class UiModule : public EngineModule {
public:
    explicit UiModule(const EngineConfig& cfg);
    ~UiModule() override;

    static UiModule* Current() { return current_; }
    // Builds this frame's UI now and hands it to the render facility (the frame does it in the
    // late-update phase; a second call in one frame replaces the first).
    void BuildFrame();
    const UiStats& stats() const { return stats_; }

private:
    // One canvas's lists in the frame's order, kept (with their capacity) from frame to frame:
    // what it drew the frame before, and the list handed to the render facility, which keeps its
    // stamp while the canvas draws the same.
    struct Slot;
    Slot& NextSlot();
    static inline UiModule* current_ = nullptr;
    EngineConfig cfg_;
    std::unique_ptr<backend::ImGuiOverlay> imgui_;
    UiStats stats_;
    std::vector<std::unique_ptr<Slot>> slots_;
    size_t slotsUsed_ = 0;
};

}  // namespace eng::ui
