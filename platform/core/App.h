#pragma once
// Facts about the running application.
#include <cstdint>
#include <string>

namespace eng {

struct App {
    static std::string Platform() { return "Linux"; }
    static bool IsEditor() { return false; }
    // Debug builds, or a run started with --dev.
    static bool IsDevelopmentBuild() { return development_; }
    static void SetDevelopmentBuild(bool on) { development_ = on; }
    static bool IsHeadless() { return headless_; }
    static void SetHeadless(bool on) { headless_ = on; }
    static std::string ProductName() { return "Quorvane"; }
    static std::string Version();
    static void Quit();
    static bool QuitRequested() { return quit_; }
    static int SystemMemoryMB();
    // Screen facts; the rendering layer fills them in, DPI falls back to 96 when unknown.
    static int ScreenWidth() { return screenW_; }
    static int ScreenHeight() { return screenH_; }
    static float Dpi() { return dpi_ > 0 ? dpi_ : 96.0f; }
    static void SetScreen(int w, int h, float dpi) {
        screenW_ = w;
        screenH_ = h;
        dpi_ = dpi;
    }
    // Folder of the game's content and of its saves.
    static const std::string& ContentDir();
    static void SetContentDir(const std::string& dir);
    static const std::string& DataDir();
    static void SetDataDir(const std::string& dir);

private:
    static inline bool development_ = false;
    static inline bool headless_ = false;
    static inline bool quit_ = false;
    static inline int screenW_ = 1280;
    static inline int screenH_ = 720;
    static inline float dpi_ = 0;
};

// The virtual-reality facade: off unless a runtime answers.
struct Vr {
    static bool Enabled() { return enabled_; }
    static bool MirrorView() { return mirror_; }
    static void SetMirrorView(bool on) { mirror_ = on; }
    static void SetEnabledForTests(bool on) { enabled_ = on; }

private:
    static inline bool enabled_ = false;
    static inline bool mirror_ = true;
};

}  // namespace eng
