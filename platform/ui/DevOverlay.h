#pragma once
// The developer overlay: immediate-mode labels and text panels drawn over everything (Dear
// ImGui), plus an optional frame-rate display. Calls made during a frame are drawn at the end of
// that frame and then dropped, so a caller repeats them every frame it wants them shown.
// Without a GL context (headless or the null renderer) the calls are kept for the frame and
// nothing is drawn.
//
// Rectangles are screen pixels with the origin at the bottom-left, y up: x, y of the
// rectangle's bottom-left corner, width, height.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng::ui {

struct DevOverlayItem {
    enum class Kind { Label, Panel } kind = Kind::Label;
    Vec4 rect;
    std::string text;  // the label, or the panel's title
    Color color = Color::White();
    std::vector<std::string> lines;  // a panel's text lines
};

struct DevOverlay {
    static void Label(Vec4 rect, std::string text, Color color = Color::White());
    // A panel holding the Text lines given until EndPanel.
    static void BeginPanel(std::string title, Vec4 rect);
    static void Text(std::string line);
    static void EndPanel();

    static void SetFrameRateVisible(bool on);
    static bool FrameRateVisible();
    // Frames counted over the last whole second of real time (0 before the first second).
    static int FramesPerSecond();

    // This frame's calls (tests read them; the UI module draws and drops them).
    static const std::vector<DevOverlayItem>& Items();
    static void Clear();
    // The UI module counts frames here.
    static void CountFrame(double realNow);
};

}  // namespace eng::ui
