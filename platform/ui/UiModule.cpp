#include "platform/ui/UiModule.h"

#include "platform/core/App.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DevOverlay.h"
#include "platform/ui/Ui.h"
#include "platform/ui/backend/ImGuiOverlay.h"

namespace eng::ui {

QV_ENGINE_MODULE(UiModule, [](const EngineConfig& c) { return std::make_unique<UiModule>(c); });

UiModule::UiModule(const EngineConfig& cfg) : cfg_(cfg) {
    current_ = this;
    On(FramePhase::LateUpdate, [this] { BuildFrame(); });
    On(FramePhase::EndOfFrame, [] { DevOverlay::Clear(); });
}

UiModule::~UiModule() {
    // The render facility must not keep lists that go with us.
    Render::SetUi({});
    if (current_ == this) current_ = nullptr;
}

UiDrawList& UiModule::NextList() {
    if (listsUsed_ == lists_.size()) lists_.push_back(std::make_unique<UiDrawList>());
    UiDrawList& l = *lists_[listsUsed_++];
    l.Clear();
    return l;
}

void UiModule::BuildFrame() {
    listsUsed_ = 0;
    stats_ = {};
    std::vector<UiSubmission> out;
    auto add = [&](Canvas* c, UiSubmission s) {
        UiDrawList& list = NextList();
        Ui::BuildDrawList(*c, list);
        if (list.Empty()) {
            --listsUsed_;
            return;
        }
        ++stats_.canvases;
        stats_.quads += list.quadCount;
        s.name = c->object()->name;
        s.list = &list;
        out.push_back(std::move(s));
    };
    // Camera canvases over their camera's picture (without a camera, over the screen).
    for (Canvas* c : Canvas::DrawRoots(RenderMode::ScreenSpaceCamera)) {
        UiSubmission s;
        if (Camera* cam = c->drawingCamera()) {
            s.place = UiPlace::Camera;
            s.camera = cam;
        }
        add(c, std::move(s));
    }
    for (Canvas* c : Canvas::DrawRoots(RenderMode::WorldSpace)) {
        UiSubmission s;
        s.place = UiPlace::World;
        s.layer = c->object()->layer();
        add(c, std::move(s));
    }
    for (Canvas* c : Canvas::DrawRoots(RenderMode::ScreenSpaceOverlay)) add(c, UiSubmission{});

    // The developer overlay on top of everything, only where something really draws.
    DevOverlay::CountFrame(Time::Real());
    stats_.overlayItems = int(DevOverlay::Items().size());
    if (Render::Available() && !Render::IsNull()) {
        if (!imgui_) imgui_ = std::make_unique<backend::ImGuiOverlay>();
        UiDrawList& list = NextList();
        imgui_->Build(App::ScreenWidth(), App::ScreenHeight(), Time::DeltaTime(), list);
        if (list.Empty()) {
            --listsUsed_;
        } else {
            UiSubmission s;
            s.name = "Developer overlay";
            s.list = &list;
            out.push_back(std::move(s));
        }
    }
    Render::SetUi(std::move(out));
}

}  // namespace eng::ui
