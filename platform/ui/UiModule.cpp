#include "platform/ui/UiModule.h"

#include <cmath>

#include "platform/core/App.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DevOverlay.h"
#include "platform/ui/Ui.h"
#include "platform/ui/backend/ImGuiOverlay.h"
#include "platform/ui/backend/UiRenderer.h"

namespace eng::ui {

QV_ENGINE_MODULE(UiModule, 450, [](const EngineConfig& c) { return std::make_unique<UiModule>(c); });

namespace {
// Builds the frame's UI after every other component's OnLateUpdate.
class UiFrameTick : public Component {
public:
    static constexpr int kTickOrder = 1 << 30;
    void OnLateUpdate() override {
        if (UiModule* m = UiModule::Current()) m->BuildFrame();
    }
};
}  // namespace

UiModule::UiModule(const EngineConfig& cfg) : cfg_(cfg), renderer_(std::make_unique<backend::UiRenderer>()) {
    current_ = this;
}

UiModule::~UiModule() {
    if (current_ == this) current_ = nullptr;
}

void UiModule::EnsureBuilder() {
    World* w = World::Current();
    if (!w) return;
    renderer_->Begin(*w);
    SceneObject* root = renderer_->root();
    if (root && !root->GetComponent<UiFrameTick>()) root->AddComponent<UiFrameTick>();
}

void UiModule::BuildFrame() {
    World* w = World::Current();
    if (!w) return;
    builtFrame_ = Time::Frame();
    EnsureBuilder();
    stats_ = {};
    UiDrawList list;
    auto add = [&](Canvas* c, auto&& submit) {
        list.Clear();
        Ui::BuildDrawList(*c, list);
        if (list.Empty()) return;
        ++stats_.canvases;
        stats_.quads += list.quadCount;
        submit(list);
    };
    // Camera canvases over their camera's picture.
    for (Canvas* c : Canvas::DrawRoots(RenderMode::ScreenSpaceCamera)) {
        Camera* cam = c->drawingCamera();
        add(c, [&](const UiDrawList& l) {
            if (cam) renderer_->AddScreen(cam->targetTexture, cam->pixelRect(), cam->rect, cam->depth, l);
            else renderer_->AddScreen(nullptr, c->screenRect(), {0, 0, 1, 1}, INFINITY, l);
        });
    }
    for (Canvas* c : Canvas::DrawRoots(RenderMode::WorldSpace))
        add(c, [&](const UiDrawList& l) { renderer_->AddWorld(c->object()->layer(), l); });
    Vec4 screen{0, 0, float(App::ScreenWidth()), float(App::ScreenHeight())};
    for (Canvas* c : Canvas::DrawRoots(RenderMode::ScreenSpaceOverlay))
        add(c, [&](const UiDrawList& l) { renderer_->AddScreen(nullptr, screen, {0, 0, 1, 1}, INFINITY, l); });

    // The developer overlay on top of everything, only where something really draws.
    DevOverlay::CountFrame(Time::Real());
    stats_.overlayItems = int(DevOverlay::Items().size());
    if (Render::Available() && !Render::IsNull()) {
        if (!imgui_) imgui_ = std::make_unique<backend::ImGuiOverlay>();
        imgui_->Build(App::ScreenWidth(), App::ScreenHeight(), Time::DeltaTime(), list);
        if (!list.Empty()) renderer_->AddScreen(nullptr, screen, {0, 0, 1, 1}, INFINITY, list);
    }
    renderer_->End();
}

void UiModule::Render() {
    // The first frame (or one without a late update) builds here, for the next frame's cameras.
    if (builtFrame_ != Time::Frame()) BuildFrame();
}

void UiModule::EndFrame() { DevOverlay::Clear(); }

}  // namespace eng::ui
