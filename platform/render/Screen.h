#pragma once
// The window and the displays: size, full screen, resolution, vertical sync, target frame rate,
// DPI. Without a window (null renderer, offscreen runs) the screen is a fixed-size surface and
// the display list holds that one surface.
#include <string>
#include <vector>

namespace eng {

struct Resolution {
    int width = 0, height = 0, refreshRate = 60;
};

struct DisplayInfo {
    std::string name;
    int width = 0, height = 0;
    float dpi = 96;
};

struct Screen {
    static int width();
    static int height();
    static float dpi();
    static bool fullScreen();
    static void SetFullScreen(bool on);
    // Resizes the window (and leaves or enters full screen).
    static void SetResolution(int w, int h, bool fullScreen);
    static Resolution currentResolution();
    // The modes of the current display, largest first.
    static std::vector<Resolution> resolutions();
    static std::vector<DisplayInfo> displays();
    static int currentDisplay();
    // Moves the window to display i (ignored when out of range).
    static void SetDisplay(int i);
    // 0 off, 1 every vertical blank.
    static void SetVSyncCount(int n);
    static int vSyncCount();
    // Frames per second the loop paces to when vertical sync is off; <= 0 is unlimited.
    static void SetTargetFrameRate(int fps);
    static int targetFrameRate();
};

}  // namespace eng
