/*
 * Gathers labels and text panels in one shared list, in call order, until Clear drops them, and
 * counts frames beside it. BeginPanel notes which item is open, Text appends to that item, and
 * EndPanel or Clear closes it. The frame-rate state is separate and survives Clear.
 */
#include "platform/ui/DevOverlay.h"

#include "platform/core/Log.h"

namespace eng::ui {

namespace {
struct State {
    std::vector<DevOverlayItem> items;
    // An index, not a pointer, because a Label added while the panel is open can make the vector
    // reallocate. -1 means no panel is open.
    int openPanel = -1;
    bool showFps = false;
    int fps = 0;
    int counted = 0;
    double windowStart = -1;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void DevOverlay::Label(Vec4 rect, std::string text, Color color) {
    DevOverlayItem it;
    it.kind = DevOverlayItem::Kind::Label;
    it.rect = rect;
    it.text = std::move(text);
    it.color = color;
    S().items.push_back(std::move(it));
}

void DevOverlay::BeginPanel(std::string title, Vec4 rect) {
    DevOverlayItem it;
    it.kind = DevOverlayItem::Kind::Panel;
    it.rect = rect;
    it.text = std::move(title);
    S().items.push_back(std::move(it));
    S().openPanel = int(S().items.size()) - 1;
}

void DevOverlay::Text(std::string line) {
    State& s = S();
    if (s.openPanel < 0) {
        Log::WarningOnce("DevOverlay::Text outside a panel is ignored");
        return;
    }
    s.items[size_t(s.openPanel)].lines.push_back(std::move(line));
}

void DevOverlay::EndPanel() { S().openPanel = -1; }

void DevOverlay::SetFrameRateVisible(bool on) { S().showFps = on; }
bool DevOverlay::FrameRateVisible() { return S().showFps; }
int DevOverlay::FramesPerSecond() { return S().fps; }

const std::vector<DevOverlayItem>& DevOverlay::Items() { return S().items; }

void DevOverlay::Clear() {
    S().items.clear();
    S().openPanel = -1;
}

void DevOverlay::CountFrame(double now) {
    State& s = S();
    if (s.windowStart < 0 || now < s.windowStart) {
        s.windowStart = now;
        s.counted = 0;
    }
    ++s.counted;
    // The closing frame counts towards this window: one opened at 1.0 with frames at 1.5 and 2.0
    // publishes 2.
    if (now - s.windowStart >= 1.0) {
        s.fps = s.counted;
        s.counted = 0;
        s.windowStart = now;
    }
}

}  // namespace eng::ui
