#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// The developer overlay's items laid out by Dear ImGui and turned into a UI draw list (screen
// pixels, origin bottom-left). ImGui's y-down coordinates are converted here and only here.
#include <memory>

#include "platform/render/UiDrawList.h"

namespace eng {
class Texture2D;
}

namespace eng::ui::backend {

class ImGuiOverlay {
public:
    ImGuiOverlay();
    ~ImGuiOverlay();
    // Lays out this frame's overlay items on a screen of w x h pixels into list (cleared first).
    void Build(int w, int h, float dt, UiDrawList& list);

private:
    void* ctx_ = nullptr;  // ImGuiContext
    std::shared_ptr<Texture2D> fontTex_;
};

}  // namespace eng::ui::backend
