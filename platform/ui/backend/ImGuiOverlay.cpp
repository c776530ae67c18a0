/*
 * Runs a private Dear ImGui context over the developer overlay's items and copies the resulting
 * triangles into a UI draw list. The constructor bakes the font atlas into a texture once; Build
 * then lays out windows, renders them to ImGui's draw data and converts that data command by
 * command. Positions, texture rows and texture coordinates are all flipped from y-down to y-up,
 * and these flips must stay consistent with each other.
 */
#include "platform/ui/backend/ImGuiOverlay.h"

#include <imgui.h>

#include <string>

#include "platform/render/Texture.h"
#include "platform/ui/DevOverlay.h"
#include "platform/ui/UiMaterials.h"

namespace eng::ui::backend {

namespace {
// Makes the overlay's context current for one scope and puts the previous one back on leaving it,
// so other ImGui use in the process keeps its own context.
struct CurrentContext {
    ImGuiContext* prev;
    explicit CurrentContext(void* ctx) : prev(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(static_cast<ImGuiContext*>(ctx)); }
    ~CurrentContext() { ImGui::SetCurrentContext(prev); }
};
constexpr ImGuiWindowFlags kLabelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing |
                                         ImGuiWindowFlags_NoNav;
}  // namespace

ImGuiOverlay::ImGuiOverlay() {
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.Fonts->AddFontDefault();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    // ImGui's rows run top to bottom, ours bottom to top.
    fontTex_ = std::make_shared<Texture2D>(w, h);
    fontTex_->name = "ImGui font";
    fontTex_->filterMode = FilterMode::Point;
    fontTex_->wrapMode = WrapMode::Clamp;
    std::vector<Color32> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes per pixel, rows mirrored: with h = 64, our row 0 reads ImGui's row 63.
            const unsigned char* p = px + (size_t(h - 1 - y) * w + x) * 4;
            pixels[size_t(y) * w + x] = Color32{p[0], p[1], p[2], p[3]};
        }
    fontTex_->SetPixels32(pixels);
    fontTex_->Apply();
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(fontTex_.get()));
    ImGui::SetCurrentContext(prev);
}

ImGuiOverlay::~ImGuiOverlay() {
    if (ctx_) ImGui::DestroyContext(static_cast<ImGuiContext*>(ctx_));
}

void ImGuiOverlay::Build(int w, int h, float dt, UiDrawList& list) {
    list.Clear();
    const auto& items = DevOverlay::Items();
    // Leaves the list empty before any ImGui work is done; UiModule takes an empty list as nothing
    // to draw.
    if (items.empty() && !DevOverlay::FrameRateVisible()) return;
    CurrentContext guard(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(w), float(h));
    // ImGui needs a positive time step, so a zero one, as in a paused game, is replaced by a
    // sixtieth of a second.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    ImGui::NewFrame();
    int n = 0;
    // Our rectangles are bottom-left based with y up; ImGui places windows by their top-left
    // corner with y down.
    auto place = [&](const Vec4& r) {
        // The rectangle is x, y, width, height. With y = 20 and height 100 on a 1080-pixel screen,
        // the window's top lands at 1080 - 120 = 960.
        ImGui::SetNextWindowPos(ImVec2(r.x, float(h) - (r.y + r.w)));
        ImGui::SetNextWindowSize(ImVec2(r.z, r.w));
    };
    for (const DevOverlayItem& it : items) {
        // ImGui tells windows apart by name, so the running number keeps items apart even when
        // their texts are equal. What follows "##" is not displayed.
        std::string id = "##dev" + std::to_string(n++);
        place(it.rect);
        if (it.kind == DevOverlayItem::Kind::Label) {
            ImGui::Begin(id.c_str(), nullptr, kLabelFlags);
            // The text goes through "%s" so that a percent sign in it is not read as a format.
            ImGui::TextColored(ImVec4(it.color.r, it.color.g, it.color.b, it.color.a), "%s", it.text.c_str());
        } else {
            ImGui::Begin((it.text + id).c_str(), nullptr, kPanelFlags);
            for (const std::string& l : it.lines) ImGui::TextUnformatted(l.c_str());
        }
        ImGui::End();
    }
    if (DevOverlay::FrameRateVisible()) {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("##fps", nullptr, kLabelFlags | ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::Text("%d FPS", DevOverlay::FramesPerSecond());
        ImGui::End();
    }
    ImGui::Render();
    // The draw data belongs to the context and is only good until its next NewFrame, so the
    // geometry is copied out below.
    ImDrawData* dd = ImGui::GetDrawData();
    std::vector<UiVertex> verts;
    std::vector<uint32_t> tris;
    std::shared_ptr<Material> mat = UiMaterials::NoDepthTest();
    for (int l = 0; dd && l < dd->CmdListsCount; ++l) {
        const ImDrawList* cl = dd->CmdLists[l];
        for (const ImDrawCmd& cmd : cl->CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            verts.clear();
            tris.clear();
            for (unsigned i = 0; i < cmd.ElemCount; i += 3) {
                // ImGui's triangles, clockwise on its y-down screen, stay clockwise on ours once
                // y is flipped (the winding the renderer keeps).
                const ImDrawIdx* idx = cl->IdxBuffer.Data + cmd.IdxOffset + i;
                for (int k = 0; k < 3; ++k) {
                    // Indices count from the command's own vertex offset, not from the start of
                    // the buffer.
                    const ImDrawVert& v = cl->VtxBuffer[int(cmd.VtxOffset + idx[k])];
                    // Red sits in the lowest byte: 0x80FF0000 unpacks to blue 255 with alpha 128.
                    Color32 c{uint8_t(v.col & 0xFF), uint8_t((v.col >> 8) & 0xFF), uint8_t((v.col >> 16) & 0xFF),
                              uint8_t((v.col >> 24) & 0xFF)};
                    // Corners are not shared between triangles, so the indices simply run 0, 1, 2
                    // and on, starting again for each command.
                    tris.push_back(uint32_t(verts.size()));
                    // The atlas was stored upside down in the constructor, so v is mirrored to
                    // match.
                    verts.push_back({{v.pos.x, float(h) - v.pos.y, 0}, {v.uv.x, 1.0f - v.uv.y}, c});
                }
            }
            list.AddTriangles(verts, tris, fontTex_, mat);
        }
    }
}

}  // namespace eng::ui::backend
