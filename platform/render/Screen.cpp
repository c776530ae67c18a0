// The screen on the render device's window (or the fixed offscreen surface without one).
#include "platform/render/Screen.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/render/Render.h"
#include "platform/render/backend/Device.h"

namespace eng {

namespace {
int g_vsync = 1;
int g_targetFps = -1;
// Null while no render module is current. It is looked up on each call, not kept, so every caller
// tests it and falls back or does nothing.
gfx::Device* Dev() { return RenderModule::Current() ? &RenderModule::Current()->device() : nullptr; }
}  // namespace

int Screen::width() { return App::ScreenWidth(); }
int Screen::height() { return App::ScreenHeight(); }
float Screen::dpi() { return App::Dpi(); }
bool Screen::fullScreen() { return Dev() && Dev()->FullScreen(); }
void Screen::SetFullScreen(bool on) { SetResolution(width(), height(), on); }
void Screen::SetResolution(int w, int h, bool fs) {
    if (gfx::Device* d = Dev()) {
        d->SetWindowMode(w, h, fs);
        // Width, height and DPI are read from App, so App gets the size the device reports after
        // the mode change, not the w and h asked for. Without a device nothing changes.
        int sw, sh;
        d->ScreenSize(sw, sh);
        App::SetScreen(sw, sh, d->Dpi());
    }
}
Resolution Screen::currentResolution() { return {width(), height(), 60}; }
std::vector<Resolution> Screen::resolutions() { return Dev() ? Dev()->Modes() : std::vector<Resolution>{currentResolution()}; }
std::vector<DisplayInfo> Screen::displays() {
    return Dev() ? Dev()->Displays() : std::vector<DisplayInfo>{DisplayInfo{"none", width(), height(), dpi()}};
}
int Screen::currentDisplay() { return Dev() ? Dev()->CurrentDisplay() : 0; }
void Screen::SetDisplay(int i) {
    if (gfx::Device* d = Dev()) d->MoveToDisplay(i);
}
void Screen::SetVSyncCount(int n) {
    // Out-of-range counts are pulled in, so 7 becomes 4 and -1 becomes 0; vSyncCount() returns the
    // clamped value, even without a device.
    g_vsync = std::clamp(n, 0, 4);
    if (gfx::Device* d = Dev()) d->SetVSync(g_vsync);
}
int Screen::vSyncCount() { return g_vsync; }
// Only stored here, unclamped; the device is not told.
void Screen::SetTargetFrameRate(int fps) { g_targetFps = fps; }
int Screen::targetFrameRate() { return g_targetFps; }

}  // namespace eng
