#include "platform/ui/UiModule.h"

#include <cstring>

#include "platform/core/App.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DevOverlay.h"
#include "platform/ui/Ui.h"
#include "platform/ui/backend/ImGuiOverlay.h"

namespace eng::ui {

struct UiModule::Slot {
    UiDrawList built;    // what the canvas drew the frame before, as built
    UiDrawList drawn;    // handed to the render facility
    UiDrawList scratch;  // this frame's build
    // What the canvas's last build found; its `made`: the numbers of the graphics' quads in
    // `built` (empty: not built from a canvas's graphics).
    UiCanvasBuild build;
    bool joined = false;
};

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

namespace {

static_assert(sizeof(UiVertex) == sizeof(Vec3) + sizeof(Vec2) + sizeof(Color32), "UI vertices are compared bytewise");

bool SameContents(const UiDrawList& a, const UiDrawList& b) {
    if (a.quadCount != b.quadCount || a.vertices.size() != b.vertices.size() || a.indices.size() != b.indices.size() ||
        a.cmds.size() != b.cmds.size())
        return false;
    for (size_t i = 0; i < a.cmds.size(); ++i) {
        const UiDrawCmd& x = a.cmds[i];
        const UiDrawCmd& y = b.cmds[i];
        if (x.texture != y.texture || x.material != y.material || x.firstIndex != y.firstIndex || x.indexCount != y.indexCount)
            return false;
    }
    return std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(UiVertex)) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(uint32_t)) == 0;
}

}  // namespace

UiModule::Slot& UiModule::NextSlot() {
    if (slotsUsed_ == slots_.size()) slots_.push_back(std::make_unique<Slot>());
    Slot& s = *slots_[slotsUsed_++];
    s.scratch.Clear();
    return s;
}

void UiModule::BuildFrame() {
    slotsUsed_ = 0;
    stats_ = {};
    std::vector<UiSubmission> out;
    // The list as drawn: the one of the frame before (same stamp) while the canvas draws the
    // same, so the backend keeps what it uploaded. Lists drawn flat over a picture draw their runs
    // of one texture together where nothing between them overlaps.
    auto settle = [&](Slot& slot, bool flat) {
        if (slot.drawn.stamp && slot.joined == flat && SameContents(slot.scratch, slot.built)) return;
        std::swap(slot.scratch, slot.built);
        slot.scratch.Clear();
        slot.drawn = slot.built;
        if (flat) slot.drawn.JoinRuns();
        slot.drawn.Stamp();
        slot.joined = flat;
        ++stats_.changedLists;
    };
    auto add = [&](Canvas* c, UiSubmission s) {
        Slot& slot = NextSlot();
        const bool flat = s.place != UiPlace::World;
        // A canvas whose graphics all kept their quads draws what it drew the frame before.
        if (!slot.drawn.stamp || slot.joined != flat) slot.build.made.clear();
        if (Ui::UpdateDrawList(*c, slot.build, slot.scratch)) {
            if (slot.scratch.Empty()) {
                slot.build.made.clear();
                --slotsUsed_;
                return;
            }
            settle(slot, flat);
        }
        ++stats_.canvases;
        stats_.quads += slot.drawn.quadCount;
        s.name = c->object()->name;
        s.list = &slot.drawn;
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
        Slot& slot = NextSlot();
        slot.build.made.clear();
        slot.build.ForgetWalk();
        imgui_->Build(App::ScreenWidth(), App::ScreenHeight(), Time::DeltaTime(), slot.scratch);
        if (slot.scratch.Empty()) {
            --slotsUsed_;
        } else {
            settle(slot, true);
            UiSubmission s;
            s.name = "Developer overlay";
            s.list = &slot.drawn;
            out.push_back(std::move(s));
        }
    }
    // Slots no canvas used this frame let go of their textures and materials.
    for (size_t i = slotsUsed_; i < slots_.size(); ++i) {
        Slot& s = *slots_[i];
        s.built.Clear();
        s.drawn.Clear();
        s.scratch.Clear();
        s.build.made.clear();
        s.build.ForgetWalk();
    }
    Render::SetUi(std::move(out));
}

}  // namespace eng::ui
