// Window and display of the GL backend: the SDL window and its GL context, display modes, and
// the screen framebuffer that every camera composes into and that is copied to the window at the
// end of the frame.
#include <algorithm>
#include <cstdlib>

#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

bool GlDevice::InitWindow(const WindowConfig& cfg, std::string* error) {
    if (!cfg.visible && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    sdlVideo_ = true;
    // Keep the GL library loaded for the whole process (SDL would unload it with the last
    // window): a driver unloaded and loaded again per render module leaks a little each time
    // and its leftovers can no longer be told apart from ours.
    static bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (cfg.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width,
                               cfg.height, flags);
    if (!window_) {
        *error = std::string("window: ") + SDL_GetError();
        return false;
    }
    ctx_ = SDL_GL_CreateContext(window_);
    if (!ctx_) {
        *error = std::string("GL context: ") + SDL_GetError();
        return false;
    }
    if (epoxy_gl_version() < 33) {
        *error = "GL 3.3 is not available";
        return false;
    }
    SDL_GL_SetSwapInterval(cfg.visible ? 1 : 0);
    return true;
}

void GlDevice::ShutdownWindow() {
    if (ctx_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(ctx_);
        ctx_ = nullptr;
    }
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL's video stays initialised for the rest of the process: shutting it down unloads the
    // GL driver, which then leaves its own small allocations unattributable (and a later render
    // module would load it again).
    sdlVideo_ = false;
}

void GlDevice::ScreenSize(int& w, int& h) {
    SDL_GL_GetDrawableSize(window_, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
}

float GlDevice::Dpi() {
    float d = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &d, nullptr, nullptr) != 0) return 0;
    return d;
}

void GlDevice::BeginFrame() {
    int w, h;
    ScreenSize(w, h);
    EnsureScreen(w, h);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The screen is cleared when first drawn to or read: a software driver pays for every
    // switch of framebuffer, and the cameras draw into buffers of their own first.
    screenClearPending_ = true;
}

void GlDevice::ClearScreenIfPending() {
    if (!screenClearPending_) return;
    screenClearPending_ = false;
    GLint prev = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFbo_);
    glViewport(0, 0, screenW_, screenH_);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(prev));
}

void GlDevice::EndFrame() {
    ClearScreenIfPending();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, screenW_, screenH_, 0, 0, screenW_, screenH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
    ++frames_;
    Sweep();
}

bool GlDevice::ReadScreen(std::vector<Color32>& px, int& w, int& h) {
    ClearScreenIfPending();
    w = screenW_;
    h = screenH_;
    px.resize(size_t(w) * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

void GlDevice::EnsureScreen(int w, int h) {
    if (screenFbo_ && w == screenW_ && h == screenH_) return;
    if (screenFbo_) {
        glDeleteFramebuffers(1, &screenFbo_);
        glDeleteRenderbuffers(1, &screenColor_);
        glDeleteRenderbuffers(1, &screenDepth_);
    }
    screenW_ = w;
    screenH_ = h;
    glGenRenderbuffers(1, &screenColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, screenColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &screenDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &screenFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screenDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::SetWindowMode(int w, int h, bool fs) {
    if (fs) {
        SDL_DisplayMode m;
        if (w > 0 && h > 0) {
            SDL_DisplayMode want{};
            want.w = w;
            want.h = h;
            if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(window_), &want, &m)) SDL_SetWindowDisplayMode(window_, &m);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        if (w > 0 && h > 0) SDL_SetWindowSize(window_, w, h);
    }
    fullScreen_ = fs;
}

std::vector<DisplayInfo> GlDevice::Displays() {
    std::vector<DisplayInfo> v;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        DisplayInfo d;
        const char* name = SDL_GetDisplayName(i);
        d.name = name ? name : "display " + std::to_string(i);
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) {
            d.width = r.w;
            d.height = r.h;
        }
        float dpi = 0;
        d.dpi = SDL_GetDisplayDPI(i, &dpi, nullptr, nullptr) == 0 && dpi > 0 ? dpi : 96.0f;
        v.push_back(d);
    }
    if (v.empty()) v.push_back(DisplayInfo{"screen", screenW_, screenH_, 96});
    return v;
}

std::vector<Resolution> GlDevice::Modes() {
    std::vector<Resolution> v;
    int d = SDL_GetWindowDisplayIndex(window_);
    int n = SDL_GetNumDisplayModes(d);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(d, i, &m) == 0) v.push_back({m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : 60});
    }
    if (v.empty()) v.push_back({screenW_, screenH_, 60});
    return v;
}

int GlDevice::CurrentDisplay() { return std::max(SDL_GetWindowDisplayIndex(window_), 0); }

void GlDevice::MoveToDisplay(int i) {
    if (i < 0 || i >= SDL_GetNumVideoDisplays()) return;
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(i), SDL_WINDOWPOS_CENTERED_DISPLAY(i));
}

void GlDevice::SetVSync(int n) { SDL_GL_SetSwapInterval(n > 0 ? 1 : 0); }

}  // namespace eng::gfx::gl
