// The OpenGL 3.3 backend over an SDL2 window (offscreen when SDL_VIDEODRIVER=offscreen).
//
// Every camera draws into buffers of its own pixel size (colour, and depth kept as a texture;
// the G-buffer for the deferred path), runs its image effects there and is then copied into its
// target's viewport. The screen is a framebuffer of ours, copied to the window each frame, so a
// screenshot reads exactly what was shown.
//
// Conventions: view space has +z forward and the projection maps it straight to GL clip space,
// so world and window keep the same handedness: front faces are clockwise (glFrontFace(GL_CW)).
// Pixel rows run bottom to top, as GL reads them.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/backend/Device.h"
#include "platform/render/backend/GlShaders.h"

namespace eng::gfx {

namespace {

// Side of the square shadow map in texels. The texture storage and the viewport of the shadow pass
// both take it, so the two stay equal.
constexpr int kShadowSize = 2048;
// Per-instance attributes of the batched draws: the model matrix's four columns, then the
// normal matrix's three, from attribute kInstanceAttrib on.
constexpr GLuint kInstanceAttrib = 5;
// A record is 25 floats, 100 bytes. DrawBatched writes records of this size and DrawBatches
// derives its stride and offsets from it.
constexpr size_t kInstanceFloats = 16 + 9;

// The layout MeshOf uploads: 12 bytes of position, 12 of normal, 16 of tangent, 8 of uv and 4 of
// colour, 52 in all. Attribute numbers 0 to 4 follow this order.
struct Vertex {
    float pos[3];
    float normal[3];
    float tangent[4];
    float uv[2];
    uint8_t color[4];
};

// The GPU copy of one mesh, found by the mesh's address. The weak reference does not keep the mesh
// alive; it tells when the address has been freed, and perhaps given to another mesh, so that the
// buffers must go.
struct GMesh {
    std::weak_ptr<Mesh> ref;
    GLuint vao = 0, vbo = 0, ibo = 0;
    // Kept apart so that changed vertices do not send the indices again, nor the other way round.
    uint32_t version = 0, indexVersion = 0;
    int uploads = 0;
    std::vector<std::pair<size_t, GLsizei>> subs;  // byte offset, index count
};

// The GPU copy of a Texture2D. Its version starts at 0 while a Texture2D's starts at 1 and rises,
// so the first use uploads.
struct GTex {
    std::weak_ptr<Texture> ref;
    GLuint tex = 0;
    uint32_t version = 0;
};

// The GPU side of a render texture: colour, optional depth, and the framebuffer joining them. The
// size is the one it was built with; a version that differs from the RenderTexture's makes
// RenderTextureOf build it anew.
struct GRT {
    const RenderTexture* key = nullptr;
    std::weak_ptr<RenderTexture> ref;
    GLuint color = 0, depth = 0, fbo = 0;
    int w = 0, h = 0;
    uint32_t version = 0;
    // Set once a camera takes the texture as its target or a command list names it; until then
    // ReadTexture returns false.
    bool drawn = false;
};

// A linked program and the locations of its uniforms. A uniform the program lacks has location -1,
// which the glUniform calls ignore, so the same struct and setters serve surface, sky, line and
// effect programs.
struct Prog {
    GLuint id = 0;
    GLint model, viewProj, normalMat, mainST, color, mainTex, metallic, gloss, emission, scratch, burn, tint, receive;
    GLint camPos, ambient, lightCount, lightPos, lightDir, lightColor, shadowMap, shadowVP, shadowParams, fog, fogColor;
    GLint sky, horizon, ground, invViewProj, skyMode, hasTex;
    GLint src, depth, aux, texel, p, samples, invProj;
    GLint gb[4];
    GLint instanced;
    uint64_t stamp = 0;  // camera pass whose frame uniforms it holds
};

struct Tex2 {
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;
};

// The working buffers for cameras of one pixel size and HDR setting. The two colour textures swap
// roles during image effects, and cur names the one holding the picture so far. Each has a
// framebuffer with the shared depth, for drawing, and one without, for passes that sample the
// depth. The G-buffer and bloom parts stay 0 until a camera needs them.
struct CamBuf {
    int w = 0, h = 0;
    bool hdr = false;
    GLuint color[2] = {0, 0};
    GLuint depth = 0;
    GLuint fboCD[2] = {0, 0};  // colour + depth
    GLuint fboC[2] = {0, 0};   // colour only
    GLuint gb[4] = {0, 0, 0, 0};
    GLuint gbFbo = 0;
    Tex2 bloom[2];
    int cur = 0;
};

// A pooled target for command lists. Releasing it clears used but keeps the texture, so a later
// request for the same size gets it back without new storage.
struct TempRT {
    std::string name;
    GLuint tex = 0;
    int w = 0, h = 0;
    bool used = false;
};

// Returns 0 with the driver's log in *err when compiling fails, the shader object already deleted.
// Otherwise the caller owns the shader.
GLuint Compile(GLenum type, const std::string& src, std::string* err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        *err = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

void Mat3NormalOf(const Mat4& m, float out[9]) {
    // Inverse transpose of the upper 3x3.
    float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    // Expanding along the first row reuses the three cofactors. A scale of (2, 1, 1) gives A = 1
    // and det = 2, so out[0] becomes 0.5 while out[4] and out[8] are 1.
    float det = a * A + b * B + c * C;
    // A model flattened to almost nothing gets an all-zero result instead of infinities. A uniform
    // scale of 0.001 has determinant 1e-9 and still counts; one of 1e-7 has 1e-21 and does not.
    float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    // Column-major: the cofactor matrix / det is the inverse transpose.
    out[0] = A * inv;
    out[1] = B * inv;
    out[2] = C * inv;
    out[3] = -(b * i - c * h) * inv;
    out[4] = (a * i - c * g) * inv;
    out[5] = -(a * h - b * g) * inv;
    out[6] = (b * f - c * e) * inv;
    out[7] = -(a * f - c * d) * inv;
    out[8] = (a * e - b * d) * inv;
}

// Owns the window, the GL context and the GL objects. Copies of meshes and textures are built on
// first use, found by the address of the object they mirror, and dropped by Sweep once that object
// is gone. A frame runs BeginFrame, then RenderCamera and DrawScreenLines as often as needed, then
// EndFrame.
class GlDevice : public Device {
public:
    ~GlDevice() override { Shutdown(); }

    // Sets up in order of dependence: video, window, context, shared GL objects, shaders, screen
    // buffer. A failure returns false with *error filled and leaves what exists for the
    // destructor, whose Shutdown copes with a half-made device because GL ignores deletes of name
    // 0.
    bool Init(const WindowConfig& cfg, std::string* error) {
        // A hidden window uses SDL's offscreen driver unless the environment already picks one.
        // The hint has to be set before the video subsystem starts.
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
        // The attributes apply to windows and contexts created after them, so they come before
        // SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // With high DPI allowed the drawable may have more pixels than the window: 1280 by 720 can
        // give 2560 by 1440. That is why buffers are sized by ScreenSize and not by the config.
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
        // Only a visible window waits for the display's refresh.
        SDL_GL_SetSwapInterval(cfg.visible ? 1 : 0);
        // The core profile does not draw without a vertex array bound, so Fullscreen binds this
        // one, which has no attributes.
        glGenVertexArrays(1, &emptyVao_);
        glGenVertexArrays(1, &dynVao_);
        glGenBuffers(1, &dynVbo_);
        // The layout is recorded in dynVao_ once. Particles and lines both send ParticleVertex
        // data through dynVbo_, and refilling that buffer does not require setting the pointers
        // again.
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, position));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, uv));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, color));
        glBindVertexArray(0);
        // The scratch pair serves Blit as source and destination, and cmdFbo_ holds the targets a
        // command list sets. Textures are attached to them anew at each use.
        glGenFramebuffers(1, &scratchRead_);
        glGenFramebuffers(1, &scratchDraw_);
        glGenFramebuffers(1, &cmdFbo_);
        glGenBuffers(1, &instBuf_);
        // One white pixel stands in for a missing texture.
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // GL's default minifying filter wants mipmaps; without them the texture would be
        // incomplete and not give white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Shadow map.
        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling returns the result of comparing a reference depth with the stored one: 1 where
        // the reference is less or equal.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        // The framebuffer has depth only, so drawing to and reading from colour are switched off.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Every shader must build: a broken one is a broken renderer.
        std::string perr;
        if (!Warm(&perr)) {
            *error = "shaders: " + perr;
            return false;
        }
        int w, h;
        ScreenSize(w, h);
        EnsureScreen(w, h);
        ok_ = true;
        return true;
    }

    bool IsNull() const override { return false; }
    std::string Name() const override { return "gl"; }
    // The size is in pixels, not window units, and at least 1 each way, so that buffers can always
    // be made from it.
    void ScreenSize(int& w, int& h) override {
        SDL_GL_GetDrawableSize(window_, &w, &h);
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    float Dpi() override {
        float d = 0;
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &d, nullptr, nullptr) != 0) return 0;
        return d;
    }

    void BeginFrame() override {
        int w, h;
        ScreenSize(w, h);
        EnsureScreen(w, h);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The screen is cleared when first drawn to or read: a software driver pays for every
        // switch of framebuffer, and the cameras draw into buffers of their own first.
        screenClearPending_ = true;
    }

    // Runs the clear that BeginFrame put off, at most once per frame. Code that draws to or reads
    // the screen buffer calls it first, or the last frame's picture would still be there. The draw
    // framebuffer is put back, since a caller may be in the middle of a pass.
    void ClearScreenIfPending() {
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

    void EndFrame() override {
        // A frame in which nothing reached the screen still has to show black and not the picture
        // before it.
        ClearScreenIfPending();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, screenW_, screenH_, 0, 0, screenW_, screenH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        SDL_GL_SwapWindow(window_);
        Sweep();
    }

    bool ReadScreen(std::vector<Color32>& px, int& w, int& h) override {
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

    // Only looks the texture up and never builds it. The address alone is not enough: an expired
    // reference means that the entry belongs to a freed texture that once lived there.
    bool ReadTexture(const RenderTexture& rt, std::vector<Color32>& px) override {
        auto it = rts_.find(&rt);
        if (it == rts_.end() || it->second.ref.expired() || !it->second.drawn) return false;
        GRT& g = it->second;
        px.resize(size_t(g.w) * g.h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, g.w, g.h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return true;
    }

    // ---- window -------------------------------------------------------------------------------
    void SetWindowMode(int w, int h, bool fs) override {
        if (fs) {
            SDL_DisplayMode m;
            if (w > 0 && h > 0) {
                SDL_DisplayMode want{};
                want.w = w;
                want.h = h;
                // SDL returns null if no mode is big enough, which leaves the window's mode as it
                // was. The mode is set before the switch to full screen so that the switch uses
                // it.
                if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(window_), &want, &m)) SDL_SetWindowDisplayMode(window_, &m);
            }
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
        } else {
            SDL_SetWindowFullscreen(window_, 0);
            if (w > 0 && h > 0) SDL_SetWindowSize(window_, w, h);
        }
        fullScreen_ = fs;
    }
    bool FullScreen() const override { return fullScreen_; }
    std::vector<DisplayInfo> Displays() override {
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
        // The list has at least one entry, made from the screen buffer's size if need be.
        if (v.empty()) v.push_back(DisplayInfo{"screen", screenW_, screenH_, 96});
        return v;
    }
    std::vector<Resolution> Modes() override {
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
    int CurrentDisplay() override { return std::max(SDL_GetWindowDisplayIndex(window_), 0); }
    void MoveToDisplay(int i) override {
        if (i < 0 || i >= SDL_GetNumVideoDisplays()) return;
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(i), SDL_WINDOWPOS_CENTERED_DISPLAY(i));
    }
    // Any positive count means waiting for one refresh; larger counts are not told apart.
    void SetVSync(int n) override { SDL_GL_SetSwapInterval(n > 0 ? 1 : 0); }

    // ---- cameras ------------------------------------------------------------------------------
    void RenderCamera(const CameraFrame& f) override;
    void DrawScreenLines(const CameraFrame& f, const std::vector<LineSegment>& lines) override;

private:
    // Program variants.
    enum class Mode { Forward, GBuffer, Shadow };
    // Which of a list's items a pass draws (by their shader being lit or not).
    enum class Pick { All, Lit, Unlit };
    // A run of the sorted items drawn with one instanced call, from instance record `base` on.
    struct Batch {
        uint32_t first = 0, count = 0;
        size_t base = 0;
    };
    Prog& SurfaceProgram(ShaderKind kind, Mode mode);
    Prog& Program(const std::string& key, const char* vs, const std::string& fs);
    Prog* Build(const std::string& vs, const std::string& fs, std::string* err);
    bool Warm(std::string* err);

    GMesh* MeshOf(const std::shared_ptr<Mesh>& m);
    GLuint TextureOf(const std::shared_ptr<Texture>& t);
    GRT* RenderTextureOf(const std::shared_ptr<RenderTexture>& t);
    CamBuf& BuffersFor(int w, int h, bool hdr, bool deferred);
    void EnsureScreen(int w, int h);
    void Sweep();
    void Shutdown();

    void SetFrameUniforms(Prog& p, const CameraFrame& f, const Mat4& viewProj);
    void SetMaterial(Prog& p, const Material& m, ShaderKind kind);
    void Draw(Prog& p, const DrawItem& d);
    void DrawSurfaces(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick = Pick::All);
    void DrawBatched(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick);
    void DrawBatches(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Prog*& lastProg,
                     const Material*& lastMat);
    void DrawSky(const CameraFrame& f);
    void DrawParticles(const CameraFrame& f);
    void DrawLines(const std::vector<LineSegment>& lines, const Mat4& viewProj);
    void RunCommandLists(const CameraFrame& f, CamBuf& b);
    void RunEffects(const CameraFrame& f, CamBuf& b);
    void Fullscreen(Prog& p);
    void BindDest(const CameraFrame& f, GLuint& fbo, int& w, int& h);
    GLuint TargetTexture(const RenderTargetId& id, CamBuf& b, const CameraFrame& f);

    SDL_Window* window_ = nullptr;
    SDL_GLContext ctx_ = nullptr;
    bool sdlVideo_ = false;
    bool ok_ = false;
    bool fullScreen_ = false;
    GLuint emptyVao_ = 0, dynVao_ = 0, dynVbo_ = 0, white_ = 0;
    GLuint shadowTex_ = 0, shadowFbo_ = 0;
    GLuint scratchRead_ = 0, scratchDraw_ = 0, cmdFbo_ = 0;
    GLuint screenFbo_ = 0, screenColor_ = 0, screenDepth_ = 0;
    bool screenClearPending_ = false;
    int screenW_ = 0, screenH_ = 0;
    std::map<std::string, Prog> progs_;
    std::unordered_map<const Mesh*, GMesh> meshes_;
    std::unordered_map<const Texture*, GTex> textures_;
    std::unordered_map<const RenderTexture*, GRT> rts_;
    std::vector<CamBuf> bufs_;
    std::vector<TempRT> temps_;
    // Number of the running pass. A program whose stamp equals it already holds the frame
    // uniforms, so raising it makes SetFrameUniforms send them again.
    uint64_t pass_ = 0;
    // True once this camera's shadow map is drawn; until then programs are told that there is no
    // shadow.
    bool shadowReady_ = false;
    const Mesh* lastMesh_ = nullptr;  // bound now (reset whenever another VAO is bound)
    GMesh* lastMeshG_ = nullptr;
    // Pointers into progs_ by shader kind and Mode, so that the string key is built only on the
    // first request.
    Prog* surfaceProgs_[16][3] = {};
    // Instance records of the batched passes: a vertex buffer refilled per pass.
    GLuint instBuf_ = 0;
    std::vector<float> inst_;
    std::vector<uint32_t> order_;
    std::vector<Batch> batches_;
    std::vector<ParticleVertex> lineVerts_;
};

// ---- programs ---------------------------------------------------------------------------------
Prog* GlDevice::Build(const std::string& vs, const std::string& fs, std::string* err) {
    // Failure of a stage or of the link returns null with *err filled and frees what was made. On
    // success the result is a static that the next call overwrites, so Program copies it into
    // progs_ at once.
    GLuint v = Compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return nullptr;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) {
        glDeleteShader(v);
        return nullptr;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        *err = log;
        glDeleteProgram(id);
        return nullptr;
    }
    static Prog p;
    p = Prog{};
    p.id = id;
    auto L = [&](const char* n) { return glGetUniformLocation(id, n); };
    p.model = L("uModel");
    p.viewProj = L("uViewProj");
    p.normalMat = L("uNormalMat");
    p.mainST = L("uMainST");
    p.color = L("uColor");
    p.mainTex = L("uMainTex");
    p.metallic = L("uMetallic");
    p.gloss = L("uGloss");
    p.emission = L("uEmission");
    p.scratch = L("uScratch");
    p.burn = L("uBurn");
    p.tint = L("uTint");
    p.receive = L("uReceive");
    p.camPos = L("uCamPos");
    p.ambient = L("uAmbient");
    p.lightCount = L("uLightCount");
    p.lightPos = L("uLightPos");
    p.lightDir = L("uLightDir");
    p.lightColor = L("uLightColor");
    p.shadowMap = L("uShadowMap");
    p.shadowVP = L("uShadowVP");
    p.shadowParams = L("uShadowParams");
    p.fog = L("uFog");
    p.fogColor = L("uFogColor");
    p.sky = L("uSky");
    p.horizon = L("uHorizon");
    p.ground = L("uGround");
    p.invViewProj = L("uInvViewProj");
    p.skyMode = L("uSkyMode");
    p.hasTex = L("uHasTex");
    p.src = L("uSrc");
    p.depth = L("uDepth");
    p.aux = L("uAux");
    p.texel = L("uTexel");
    p.p = L("uP");
    p.samples = L("uSamples");
    p.invProj = L("uInvProj");
    for (int i = 0; i < 4; ++i) p.gb[i] = L(("uGB" + std::to_string(i)).c_str());
    p.instanced = L("uInstanced");
    // Fixed texture units: 0 main/source, 1 shadow map, 2 depth, 3 auxiliary, 4-7 G-buffer.
    glUseProgram(id);
    // A sampler keeps its unit for the life of the program, so draw code has only to bind textures
    // to the right units. Setting it needs the program in use, hence the glUseProgram before.
    if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
    if (p.src >= 0) glUniform1i(p.src, 0);
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    if (p.depth >= 0) glUniform1i(p.depth, 2);
    if (p.aux >= 0) glUniform1i(p.aux, 3);
    for (int i = 0; i < 4; ++i)
        if (p.gb[i] >= 0) glUniform1i(p.gb[i], 4 + i);
    if (p.instanced >= 0) glUniform1i(p.instanced, 0);
    return &p;
}

// Builds a program on the first request for its key and returns the stored one afterwards. A
// failure is stored too, with id 0, so the error is logged once and not every frame. The key alone
// decides, so different sources need different keys.
Prog& GlDevice::Program(const std::string& key, const char* vs, const std::string& fs) {
    auto it = progs_.find(key);
    if (it != progs_.end()) return it->second;
    std::string err;
    // GLSL wants the version line before everything else, so it goes in front of the defines that
    // already head fs.
    Prog* p = Build(std::string("#version 330 core\n") + vs, "#version 330 core\n" + fs, &err);
    if (!p) {
        Log::Error("GL shader " + key + " failed: " + err);
        Prog bad;
        bad.id = 0;
        return progs_[key] = bad;
    }
    return progs_[key] = *p;
}

Prog& GlDevice::SurfaceProgram(ShaderKind kind, Mode mode) {
    // Asked for per draw: the built ones are kept by kind and mode (map entries never move).
    Prog*& known = surfaceProgs_[size_t(kind)][size_t(mode)];
    if (known) return *known;
    std::string defs;
    std::string key = "surf" + std::to_string(int(kind)) + "/" + std::to_string(int(mode));
    auto it = progs_.find(key);
    if (it != progs_.end()) return *(known = &it->second);
    if (mode == Mode::Shadow) return *(known = &Program(key, glsl::kMeshVS, glsl::kShadowFS));
    // Kinds that share defines, such as Standard and Glass, still get programs of their own,
    // because the key holds the kind's number.
    switch (kind) {
    case ShaderKind::Standard:
    case ShaderKind::Glass:
    case ShaderKind::Emissive: defs = "#define LIT\n"; break;
    case ShaderKind::DamageTint: defs = "#define LIT\n#define TINT\n"; break;
    case ShaderKind::Unlit: break;
    case ShaderKind::UI:
    case ShaderKind::Particles: defs = "#define VCOLOR\n#define NOFOG\n"; break;
    case ShaderKind::OverlayDiff: defs = "#define OVERLAY_DIFF\n"; break;
    case ShaderKind::OverlayNorm: defs = "#define OVERLAY_NORM\n"; break;
    case ShaderKind::OverlayBoth: defs = "#define OVERLAY_BOTH\n"; break;
    case ShaderKind::CarWindow: defs = "#define LIT\n#define WINDOW\n"; break;
    case ShaderKind::CarLight: defs = "#define LIT\n#define LAMP\n"; break;
    case ShaderKind::CarLightOverlay: defs = "#define GLOW\n#define NOFOG\n"; break;
    }
    // Added to whatever the kind asked for; the Forward variant has no define of its own.
    if (mode == Mode::GBuffer) defs += "#define MODE_GBUFFER\n";
    return *(known = &Program(key, glsl::kMeshVS, defs + glsl::kLighting + glsl::kSurfaceFS));
}

// Builds the surface program of each registered shader in the three modes, so that a broken one
// fails Init rather than a later draw. Sky, line, particle and effect programs are not included;
// they are built at first use.
bool GlDevice::Warm(std::string* err) {
    for (const Shader* s : Shader::All()) {
        for (Mode m : {Mode::Forward, Mode::GBuffer, Mode::Shadow})
            if (SurfaceProgram(s->kind, m).id == 0) {
                *err = "surface shader " + s->name;
                return false;
            }
    }
    return true;
}

// ---- resources --------------------------------------------------------------------------------
GMesh* GlDevice::MeshOf(const std::shared_ptr<Mesh>& mp) {
    // The result is up to date and its vertex array is bound, which Draw and DrawBatches rely on.
    // Buffers left by a freed mesh go first, then missing ones are made, then whichever of
    // vertices and indices has a new version is uploaded.
    const Mesh* m = mp.get();
    // Runs of draws of one mesh (the common case) skip the look-up and the rebind.
    if (m == lastMesh_ && lastMeshG_ && lastMeshG_->version == m->Version() &&
        lastMeshG_->indexVersion == m->IndexVersion() && !lastMeshG_->ref.expired())
        return lastMeshG_;
    // References into an unordered_map survive rehashing, so lastMeshG_ may point at this entry
    // until Sweep erases it.
    GMesh& g = meshes_[m];
    lastMesh_ = m;
    lastMeshG_ = &g;
    if (g.vao && g.ref.expired()) {  // a new mesh at a freed one's address
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        g = GMesh{};
    }
    if (!g.vao) {
        g.ref = mp;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // The vertex array remembers this element buffer, so draws only need to bind the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, tangent));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (void*)offsetof(Vertex, color));
        // The instance attributes stay disabled but for the batched draws (DrawBatches).
        for (GLuint a = kInstanceAttrib; a < kInstanceAttrib + 7; ++a) glVertexAttribDivisor(a, 1);
    } else {
        glBindVertexArray(g.vao);
    }
    if (g.version != m->Version()) {
        // Vertex data: interleaved; missing attributes take neutral values.
        size_t n = m->vertices.size();
        static std::vector<Vertex> vs;
        vs.resize(n);
        for (size_t i = 0; i < n; ++i) {
            Vertex& v = vs[i];
            const Vec3& p = m->vertices[i];
            v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
            // A short array counts as missing from its end on: with 10 vertices and 6 normals,
            // vertices 6 to 9 get a normal along y.
            Vec3 nn = i < m->normals.size() ? m->normals[i] : Vec3(0, 1, 0);
            v.normal[0] = nn.x, v.normal[1] = nn.y, v.normal[2] = nn.z;
            Vec4 t = i < m->tangents.size() ? m->tangents[i] : Vec4(1, 0, 0, 1);
            v.tangent[0] = t.x, v.tangent[1] = t.y, v.tangent[2] = t.z, v.tangent[3] = t.w;
            Vec2 uv = i < m->uv.size() ? m->uv[i] : Vec2();
            v.uv[0] = uv.x, v.uv[1] = uv.y;
            Color32 c = i < m->colors.size() ? m->colors[i] : Color32{255, 255, 255, 255};
            v.color[0] = c.r, v.color[1] = c.g, v.color[2] = c.b, v.color[3] = c.a;
        }
        // Another array buffer may be bound by now, because that binding is not part of the vertex
        // array.
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        GLsizeiptr bytes = GLsizeiptr(n * sizeof(Vertex));
        GLint have = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &have);
        // A mesh changed more than once is dynamic: keep its buffer and overwrite it.
        if (have == bytes && g.uploads > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vs.data());
        else glBufferData(GL_ARRAY_BUFFER, bytes, vs.data(), g.uploads > 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        ++g.uploads;
        g.version = m->Version();
    }
    if (g.indexVersion != m->IndexVersion()) {
        std::vector<uint32_t> all;
        g.subs.clear();
        for (const SubMesh& s : m->subMeshes) {
            // Sub-meshes lie one after the other in a single buffer, and the count is rounded down
            // to whole triangles. After a first sub-mesh of 7 indices, which draws 6, the second
            // starts at byte 28.
            g.subs.push_back({all.size() * sizeof(uint32_t), GLsizei(s.indices.size() / 3 * 3)});
            // An index past the last vertex is replaced by 0, so that it does not point outside
            // the vertex buffer.
            for (uint32_t i : s.indices) all.push_back(i < m->vertices.size() ? i : 0);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(uint32_t)), all.data(), GL_STATIC_DRAW);
        g.indexVersion = m->IndexVersion();
    }
    return &g;
}

// Returns the GL name to sample, uploading first when the version has changed. Null and other
// kinds of texture give the white pixel. An upload binds to the active unit, so callers choose the
// unit before calling, and they bind the result themselves, since not every path here does.
GLuint GlDevice::TextureOf(const std::shared_ptr<Texture>& tp) {
    if (!tp) return white_;
    if (auto* rt = dynamic_cast<RenderTexture*>(tp.get())) {
        GRT* g = RenderTextureOf(std::static_pointer_cast<RenderTexture>(tp));
        (void)rt;
        return g ? g->color : white_;
    }
    auto* t2 = dynamic_cast<Texture2D*>(tp.get());
    if (!t2) return white_;
    GTex& g = textures_[tp.get()];
    // The address was used by a texture that is gone; its GL texture must not pass for this one's.
    if (g.tex && g.ref.expired()) {
        glDeleteTextures(1, &g.tex);
        g = GTex{};
    }
    if (!g.tex) {
        g.ref = tp;
        glGenTextures(1, &g.tex);
    }
    glBindTexture(GL_TEXTURE_2D, g.tex);
    // Filter and wrap modes are applied only along with the pixels, so a change to them shows
    // after the next Apply or Resize.
    if (g.version != t2->Version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t2->pixels().data());
        // Point filtering reads the full-size level only, so mipmaps are made just for the other
        // modes.
        bool mips = t2->filterMode != FilterMode::Point;
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        GLint mag = t2->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint min = t2->filterMode == FilterMode::Point ? GL_NEAREST
                    : t2->filterMode == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                             : GL_LINEAR_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        GLint wrap = t2->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.version = t2->Version();
    }
    return g.tex;
}

// Makes the GPU copy on first use, and again when the version has changed or the address has
// passed to another texture. Rebuilding loses the old picture: the new textures are cleared and
// drawn is false again.
GRT* GlDevice::RenderTextureOf(const std::shared_ptr<RenderTexture>& rp) {
    if (!rp) return nullptr;
    GRT& g = rts_[rp.get()];
    if (g.fbo && (g.ref.expired() || g.version != rp->Version())) {
        glDeleteFramebuffers(1, &g.fbo);
        glDeleteTextures(1, &g.color);
        if (g.depth) glDeleteTextures(1, &g.depth);
        g = GRT{};
    }
    if (!g.fbo) {
        // This can run in the middle of a pass, for instance when a material samples a render
        // texture for the first time, so the framebuffer in use is put back at the end.
        GLint prev = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
        g.key = rp.get();
        g.ref = rp;
        g.w = rp->width();
        g.h = rp->height();
        g.version = rp->Version();
        glGenTextures(1, &g.color);
        glBindTexture(GL_TEXTURE_2D, g.color);
        glTexImage2D(GL_TEXTURE_2D, 0, rp->hdr() ? GL_RGBA16F : GL_RGBA8, g.w, g.h, 0, GL_RGBA,
                     rp->hdr() ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
        GLint filt = rp->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filt);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filt);
        GLint wrap = rp->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
        if (rp->depth() > 0) {
            glGenTextures(1, &g.depth);
            glBindTexture(GL_TEXTURE_2D, g.depth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, g.w, g.h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.depth, 0);
        }
        // New storage has undefined contents, so it starts as transparent black at the far depth.
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prev));
    }
    return &g;
}

// Rebuilds the screen buffer only when the size changes. Renderbuffers do here because the screen
// is drawn to, copied and read back, but not sampled.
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

// Allocates an empty texture and leaves it bound to the active unit. Only level 0 exists, so
// callers must pass a filter without mipmaps. Clamped edges keep effects that sample past the
// border from wrapping round to the opposite side.
GLuint MakeTex(int w, int h, GLenum ifmt, GLenum fmt, GLenum type, GLint filter) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, ifmt, w, h, 0, fmt, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Attaches the colours in order, so the first becomes output 0, and leaves the framebuffer bound.
// At most four colours fit the array of draw buffers, and depth 0 means none. An incomplete
// framebuffer is logged and still returned.
GLuint MakeFbo(std::initializer_list<GLuint> colors, GLuint depth) {
    GLuint f;
    glGenFramebuffers(1, &f);
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    GLenum bufs[4];
    int i = 0;
    for (GLuint c : colors) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, c, 0);
        bufs[i] = GL_COLOR_ATTACHMENT0 + i;
        ++i;
    }
    if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    glDrawBuffers(i, bufs);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("GL framebuffer incomplete");
    return f;
}

// Cameras of equal size and HDR setting share one set, as each camera's picture is copied to its
// target before the next one draws. The reference points into the bufs_ vector, so it holds only
// until a later call adds or drops a set.
CamBuf& GlDevice::BuffersFor(int w, int h, bool hdr, bool deferred) {
    CamBuf* b = nullptr;
    for (CamBuf& c : bufs_)
        if (c.w == w && c.h == h && c.hdr == hdr) b = &c;
    if (!b) {
        // Keep a few sizes; drop the oldest beyond that.
        if (bufs_.size() >= 6) {
            // The front is the set made first, not the one used least recently: a seventh size
            // drops the first and keeps the other five.
            CamBuf& o = bufs_.front();
            glDeleteTextures(2, o.color);
            glDeleteTextures(1, &o.depth);
            glDeleteFramebuffers(2, o.fboCD);
            glDeleteFramebuffers(2, o.fboC);
            if (o.gbFbo) {
                glDeleteTextures(4, o.gb);
                glDeleteFramebuffers(1, &o.gbFbo);
            }
            for (Tex2& t : o.bloom)
                if (t.tex) {
                    glDeleteTextures(1, &t.tex);
                    glDeleteFramebuffers(1, &t.fbo);
                }
            bufs_.erase(bufs_.begin());
        }
        bufs_.push_back(CamBuf{});
        b = &bufs_.back();
        b->w = w;
        b->h = h;
        b->hdr = hdr;
        GLenum ifmt = hdr ? GL_RGBA16F : GL_RGBA8, type = hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
        for (int i = 0; i < 2; ++i) b->color[i] = MakeTex(w, h, ifmt, GL_RGBA, type, GL_LINEAR);
        // Nearest, since a blend of two depths would belong to neither surface.
        b->depth = MakeTex(w, h, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST);
        for (int i = 0; i < 2; ++i) {
            // Both colours share the depth texture, so after a swap the depth still fits the
            // picture.
            b->fboCD[i] = MakeFbo({b->color[i]}, b->depth);
            b->fboC[i] = MakeFbo({b->color[i]}, 0);
        }
    }
    // Added to an existing set when the first deferred camera of that size comes along. It uses
    // the set's own depth, so forward draws after lighting are tested against what the G-buffer
    // pass left.
    if (deferred && !b->gbFbo) {
        b->gb[0] = MakeTex(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        b->gb[1] = MakeTex(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        b->gb[2] = MakeTex(w, h, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        b->gb[3] = MakeTex(w, h, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_NEAREST);
        b->gbFbo = MakeFbo({b->gb[0], b->gb[1], b->gb[2], b->gb[3]}, b->depth);
    }
    // Each camera starts at colour 0, whichever one the last camera ended on.
    b->cur = 0;
    return *b;
}

void GlDevice::Sweep() {
    // The remembered mesh is dropped first, because its entry may be among those erased below.
    lastMesh_ = nullptr;
    lastMeshG_ = nullptr;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.ref.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else ++it;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.ref.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = textures_.erase(it);
        } else ++it;
    }
    for (auto it = rts_.begin(); it != rts_.end();) {
        if (it->second.ref.expired()) {
            if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
            if (it->second.color) glDeleteTextures(1, &it->second.color);
            if (it->second.depth) glDeleteTextures(1, &it->second.depth);
            it = rts_.erase(it);
        } else ++it;
    }
}

// Deletes the GL objects while the context is current, then the context, then the window it was
// made for. Without a context, as when Init stopped early, the GL part is skipped. Clearing ctx_
// and window_ makes a second call do nothing.
void GlDevice::Shutdown() {
    if (ctx_) {
        SDL_GL_MakeCurrent(window_, ctx_);
        for (auto& [k, p] : progs_)
            if (p.id) glDeleteProgram(p.id);
        for (auto& [k, g] : meshes_) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
        }
        for (auto& [k, g] : textures_) glDeleteTextures(1, &g.tex);
        for (auto& [k, g] : rts_) {
            glDeleteFramebuffers(1, &g.fbo);
            glDeleteTextures(1, &g.color);
            if (g.depth) glDeleteTextures(1, &g.depth);
        }
        for (CamBuf& b : bufs_) {
            glDeleteTextures(2, b.color);
            glDeleteTextures(1, &b.depth);
            glDeleteFramebuffers(2, b.fboCD);
            glDeleteFramebuffers(2, b.fboC);
            if (b.gbFbo) {
                glDeleteTextures(4, b.gb);
                glDeleteFramebuffers(1, &b.gbFbo);
            }
            for (Tex2& t : b.bloom)
                if (t.tex) {
                    glDeleteTextures(1, &t.tex);
                    glDeleteFramebuffers(1, &t.fbo);
                }
        }
        for (TempRT& t : temps_) glDeleteTextures(1, &t.tex);
        glDeleteFramebuffers(1, &screenFbo_);
        glDeleteRenderbuffers(1, &screenColor_);
        glDeleteRenderbuffers(1, &screenDepth_);
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTex_);
        glDeleteTextures(1, &white_);
        glDeleteFramebuffers(1, &scratchRead_);
        glDeleteFramebuffers(1, &scratchDraw_);
        glDeleteFramebuffers(1, &cmdFbo_);
        glDeleteBuffers(1, &instBuf_);
        glDeleteBuffers(1, &dynVbo_);
        glDeleteVertexArrays(1, &dynVao_);
        glDeleteVertexArrays(1, &emptyVao_);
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

// ---- drawing ----------------------------------------------------------------------------------
void GlDevice::SetFrameUniforms(Prog& p, const CameraFrame& f, const Mat4& viewProj) {
    // Each program gets these values once per pass and must be in use, since glUniform writes to
    // the current one. The stamp covers viewProj too: a different matrix under the same pass_
    // number would not reach a program that has been served.
    if (p.stamp == pass_) return;
    p.stamp = pass_;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(p.camPos, f.position.x, f.position.y, f.position.z);
    glUniform3f(p.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
    // The arrays hold eight lights of four floats. Of 11 lights the first 8 are sent, so the order
    // of f.lights decides which ones count.
    int n = std::min<int>(int(f.lights.size()), 8);
    float pos[32], dir[32], col[32];
    for (int i = 0; i < n; ++i) {
        const LightItem& l = f.lights[size_t(i)];
        // The fourth components carry the light's type, the cosine of its half angle and its
        // range.
        pos[i * 4] = l.position.x, pos[i * 4 + 1] = l.position.y, pos[i * 4 + 2] = l.position.z, pos[i * 4 + 3] = float(int(l.type));
        dir[i * 4] = l.direction.x, dir[i * 4 + 1] = l.direction.y, dir[i * 4 + 2] = l.direction.z, dir[i * 4 + 3] = l.cosHalfAngle;
        col[i * 4] = l.color.r, col[i * 4 + 1] = l.color.g, col[i * 4 + 2] = l.color.b, col[i * 4 + 3] = l.range;
    }
    glUniform1i(p.lightCount, n);
    if (n) {
        glUniform4fv(p.lightPos, n, pos);
        glUniform4fv(p.lightDir, n, dir);
        glUniform4fv(p.lightColor, n, col);
    }
    // The shadow belongs to light 0 alone, so it counts only if that light is directional and the
    // map was drawn for this camera.
    bool sh = f.shadows && shadowReady_ && !f.lights.empty() && f.lights[0].type == LightType::Directional;
    glUniformMatrix4fv(p.shadowVP, 1, GL_FALSE, f.shadowViewProj.m);
    glUniform3f(p.shadowParams, sh ? 1.0f : 0.0f, f.shadowStrength, std::max(f.shadowBias, 0.0f));
    // 0 means no fog, so the mode is sent one higher than its enum value.
    glUniform4f(p.fog, f.fog ? float(int(f.fogMode) + 1) : 0.0f, f.fogDensity, f.fogStart, f.fogEnd);
    glUniform3f(p.fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);
    glUniform3f(p.sky, f.skyColor.r, f.skyColor.g, f.skyColor.b);
    glUniform3f(p.horizon, f.horizonColor.r, f.horizonColor.g, f.horizonColor.b);
    glUniform3f(p.ground, f.groundColor.r, f.groundColor.g, f.groundColor.b);
}

// Loads the material's values into the program in use and binds its main texture to unit 0. The
// program keeps the values, so the surface passes skip this while program and material stay the
// same.
void GlDevice::SetMaterial(Prog& p, const Material& m, ShaderKind kind) {
    Color c = m.GetColor("_Main");
    glUniform4f(p.color, c.r, c.g, c.b, c.a);
    const TextureSlot* slot = m.Slot("_MainTex");
    Vec2 sc = slot ? slot->scale : Vec2(1, 1), of = slot ? slot->offset : Vec2(0, 0);
    glUniform4f(p.mainST, sc.x, sc.y, of.x, of.y);
    // The unit is chosen before TextureOf, which may bind while uploading.
    glActiveTexture(GL_TEXTURE0);
    GLuint t = TextureOf(slot ? slot->texture : nullptr);
    glBindTexture(GL_TEXTURE_2D, t);
    glUniform1f(p.metallic, m.GetFloat("_Mettalic"));
    glUniform1f(p.gloss, m.HasFloat("_Gloss") ? m.GetFloat("_Gloss") : 0.3f);
    Color e = m.HasColor("_Emission") ? m.GetColor("_Emission") : Color::Black();
    float es = kind == ShaderKind::Emissive ? (m.HasFloat("_EmissionStrength") ? m.GetFloat("_EmissionStrength") : 1.0f) : 1.0f;
    // An Emissive material without an emission colour glows in its main colour: with _Main at (1,
    // 0.5, 0) and strength 2 the shader gets (2, 1, 0). Other kinds use strength 1 here.
    if (kind == ShaderKind::Emissive && !m.HasColor("_Emission")) e = c;
    glUniform3f(p.emission, e.r * es, e.g * es, e.b * es);
    if (kind == ShaderKind::DamageTint) {
        Color s = m.HasColor("_ScratchColor") ? m.GetColor("_ScratchColor") : Color(0.55f, 0.55f, 0.58f, 1);
        Color b = m.HasColor("_BurnColor") ? m.GetColor("_BurnColor") : Color(0.05f, 0.04f, 0.03f, 1);
        glUniform4f(p.scratch, s.r, s.g, s.b, s.a);
        glUniform4f(p.burn, b.r, b.g, b.b, b.a);
    }
    if (kind == ShaderKind::CarWindow || kind == ShaderKind::CarLight) {
        const char* name = kind == ShaderKind::CarWindow ? "_Tint" : "_LampColor";
        Color t = m.HasColor(name) ? m.GetColor(name)
                                   : (kind == ShaderKind::CarWindow ? Color(0.2f, 0.3f, 0.35f, 1) : Color::White());
        // The default strength is 2 for this kind, against 1 for Emissive above.
        if (kind == ShaderKind::CarLight) t = t * (m.HasFloat("_EmissionStrength") ? m.GetFloat("_EmissionStrength") : 2.0f);
        glUniform4f(p.tint, t.r, t.g, t.b, t.a);
    }
}

// Draws one sub-mesh with the program in use, whose frame and material uniforms the caller has
// already set. An absent or empty sub-mesh draws nothing; a negative number turns into a huge
// size_t and is caught by the same test.
void GlDevice::Draw(Prog& p, const DrawItem& d) {
    // Comes first because it binds the vertex array that glDrawElements reads.
    GMesh* g = MeshOf(d.mesh);
    if (size_t(d.subMesh) >= g->subs.size()) return;
    auto [offset, count] = g->subs[size_t(d.subMesh)];
    if (count == 0) return;
    glUniformMatrix4fv(p.model, 1, GL_FALSE, d.model.m);
    if (p.normalMat >= 0) {
        float nm[9];
        Mat3NormalOf(d.model, nm);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, nm);
    }
    if (p.receive >= 0) glUniform1f(p.receive, d.receiveShadows ? 1.0f : 0.0f);
    // The same program may have just drawn a batch with instancing on.
    if (p.instanced >= 0) glUniform1i(p.instanced, 0);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)offset);
}

// Draws the items strictly in the given order, one call each. Transparent surfaces need that, as
// blending depends on what is already there, so they do not go through DrawBatched.
void GlDevice::DrawSurfaces(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick) {
    const Material* lastMat = nullptr;
    uint32_t lastVersion = 0;
    Prog* lastProg = nullptr;
    for (const DrawItem& d : items) {
        if (pick != Pick::All && d.material->shader()->lit != (pick == Pick::Lit)) continue;
        ShaderKind kind = d.material->shader()->kind;
        Mode m = mode;
        // Unlit, UI and overlay shaders never fill the G-buffer: they draw after lighting.
        Prog& p = SurfaceProgram(kind, m);
        if (!p.id) continue;
        if (&p != lastProg) {
            glUseProgram(p.id);
            SetFrameUniforms(p, f, mode == Mode::Shadow ? f.shadowViewProj : f.viewProj);
            lastProg = &p;
            // Material values live in the program, so another program needs them sent again even
            // for the same material.
            lastMat = nullptr;
        }
        // The version catches a material whose values changed although the pointer is the same.
        if (mode != Mode::Shadow && (d.material != lastMat || d.material->Version() != lastVersion)) {
            SetMaterial(p, *d.material, kind);
            lastMat = d.material;
            lastVersion = d.material->Version();
        }
        Draw(p, d);
    }
}

// Opaque and shadow passes: items that share mesh, sub-mesh, material (the shader alone in the
// shadow pass, which reads no material) and receive-shadows flag become one instanced draw, each
// object's matrices coming from its instance record. The material runs keep their order;
// within one the draws are grouped by mesh.
void GlDevice::DrawBatched(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick) {
    // order_ collects the indices of the picked items, sorting brings equal ones together, and
    // each stretch of equals becomes a Batch with its matrices written to inst_. The items
    // themselves are not moved. DrawBatches then does the drawing.
    order_.clear();
    for (uint32_t i = 0; i < uint32_t(items.size()); ++i) {
        const DrawItem& d = items[i];
        if (pick != Pick::All && d.material->shader()->lit != (pick == Pick::Lit)) continue;
        order_.push_back(i);
    }
    if (order_.empty()) return;
    // The index at the end makes the order of equal draws definite. std::less is used because a
    // plain < on unrelated pointers has no guaranteed order.
    auto byMesh = [&](uint32_t a, uint32_t b) {
        const DrawItem &x = items[a], &y = items[b];
        if (x.mesh.get() != y.mesh.get()) return std::less<const Mesh*>()(x.mesh.get(), y.mesh.get());
        if (x.subMesh != y.subMesh) return x.subMesh < y.subMesh;
        if (x.receiveShadows != y.receiveShadows) return x.receiveShadows;
        return a < b;
    };
    if (mode == Mode::Shadow) {
        // Depth only: the order is free.
        std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            ShaderKind ka = items[a].material->shader()->kind, kb = items[b].material->shader()->kind;
            if (ka != kb) return ka < kb;
            return byMesh(a, b);
        });
    } else {
        // Sorts only inside a stretch of one material. With materials A A A B A the first three
        // may change places, while the last A stays behind B.
        for (size_t j = 0; j < order_.size();) {
            size_t k = j + 1;
            while (k < order_.size() && items[order_[k]].material == items[order_[j]].material) ++k;
            if (k - j > 1) std::sort(order_.begin() + long(j), order_.begin() + long(k), byMesh);
            j = k;
        }
    }
    // Has to agree with the sort above: what counts as equal here must lie side by side, or a
    // batch is split. The shadow pass ignores the flag, so draws that differ only in it still
    // join.
    auto sameBatch = [&](const DrawItem& a, const DrawItem& b) {
        if (a.mesh.get() != b.mesh.get() || a.subMesh != b.subMesh) return false;
        if (mode != Mode::Shadow && a.receiveShadows != b.receiveShadows) return false;
        return mode == Mode::Shadow ? a.material->shader()->kind == b.material->shader()->kind : a.material == b.material;
    };

    Prog* lastProg = nullptr;
    const Material* lastMat = nullptr;
    inst_.clear();
    batches_.clear();
    size_t records = 0;
    for (size_t j = 0; j < order_.size();) {
        const DrawItem& head = items[order_[j]];
        size_t k = j + 1;
        while (k < order_.size() && sameBatch(head, items[order_[k]])) ++k;
        // Batches of 3, 1 and 5 items start at records 0, 3 and 4.
        batches_.push_back({uint32_t(j), uint32_t(k - j), records});
        for (size_t q = j; q < k; ++q) {
            const DrawItem& d = items[order_[q]];
            inst_.resize(inst_.size() + kInstanceFloats);
            // Taken after the resize, which may move the storage.
            float* r = inst_.data() + records * kInstanceFloats;
            std::memcpy(r, d.model.m, 16 * sizeof(float));
            float nm[9] = {};
            // The shadow pass gets zeros here, which saves an inverse per object.
            if (mode != Mode::Shadow) Mat3NormalOf(d.model, nm);
            std::memcpy(r + 16, nm, 9 * sizeof(float));
            ++records;
        }
        j = k;
    }
    DrawBatches(f, items, mode, lastProg, lastMat);
}

// Sends the instance records in one upload, then goes through the batches and changes program and
// material only where they differ from the last. A skipped batch does not upset the others,
// because each carries its own start in the records.
void GlDevice::DrawBatches(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Prog*& lastProg,
                           const Material*& lastMat) {
    if (!batches_.empty()) {
        // A fresh store each time (no waiting on draws that still read the last one).
        glBindBuffer(GL_ARRAY_BUFFER, instBuf_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(inst_.size() * sizeof(float)), inst_.data(), GL_STREAM_DRAW);
    }
    for (const Batch& b : batches_) {
        const DrawItem& d = items[order_[b.first]];
        ShaderKind kind = d.material->shader()->kind;
        Prog& p = SurfaceProgram(kind, mode);
        if (!p.id || p.instanced < 0) continue;
        if (&p != lastProg) {
            glUseProgram(p.id);
            SetFrameUniforms(p, f, mode == Mode::Shadow ? f.shadowViewProj : f.viewProj);
            lastProg = &p;
            lastMat = nullptr;
        }
        if (mode != Mode::Shadow && d.material != lastMat) {
            SetMaterial(p, *d.material, kind);
            lastMat = d.material;
        }
        // Binds the mesh's vertex array, in which the attribute pointers below are stored, so it
        // has to come before them.
        GMesh* g = MeshOf(d.mesh);
        if (size_t(d.subMesh) >= g->subs.size()) continue;
        auto [offset, count] = g->subs[size_t(d.subMesh)];
        if (count == 0) continue;
        if (b.count == 1) {  // nothing to share: the plain draw
            Draw(p, d);
            continue;
        }
        if (p.receive >= 0) glUniform1f(p.receive, d.receiveShadows ? 1.0f : 0.0f);
        glUniform1i(p.instanced, 1);
        // The mesh's vertex array reads this batch's records (and forgets them after the draw).
        glBindBuffer(GL_ARRAY_BUFFER, instBuf_);
        const GLsizei stride = GLsizei(kInstanceFloats * sizeof(float));
        // GL 3.3 has no draw call that takes a first instance, so the pointers themselves start at
        // the batch: base 4 gives byte 4 * 100 = 400.
        const size_t at = b.base * kInstanceFloats * sizeof(float);
        for (GLuint a = 0; a < 7; ++a) {
            glEnableVertexAttribArray(kInstanceAttrib + a);
            // Counted in floats: the four model columns are at 0, 4, 8 and 12, the three normal
            // columns at 16, 19 and 22.
            size_t off = a < 4 ? a * 4 : 16 + (a - 4) * 3;
            glVertexAttribPointer(kInstanceAttrib + a, a < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(at + off * sizeof(float)));
        }
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)offset, GLsizei(b.count));
        // Left enabled, they would stay part of this mesh's vertex array, and plain draws would
        // fetch from the instance buffer too.
        for (GLuint a = 0; a < 7; ++a) glDisableVertexAttribArray(kInstanceAttrib + a);
    }
    inst_.clear();
    batches_.clear();
}

// Draws one triangle into the bound framebuffer. No vertex data is sent, so the vertex shader has
// only the vertex number to go by.
void GlDevice::Fullscreen(Prog& p) {
    glUseProgram(p.id);
    glBindVertexArray(emptyVao_);
    // Another vertex array is bound now, so MeshOf must not take its shortcut.
    lastMesh_ = nullptr;
    // Culling is off meanwhile so that the triangle's winding does not matter, and comes back only
    // if it was on.
    GLboolean cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (cull) glEnable(GL_CULL_FACE);
}

// Fills the colour of the bound framebuffer without testing or writing depth, so surfaces drawn
// later can cover it anywhere. It ends with depth testing and writing on, whatever they were
// before.
void GlDevice::DrawSky(const CameraFrame& f) {
    Prog& p = Program("sky", glsl::kFullscreenVS, std::string(glsl::kLighting) + glsl::kSkyFS);
    glUseProgram(p.id);
    SetFrameUniforms(p, f, f.viewProj);
    Mat4 inv = f.viewProj.Inverse();
    glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, inv.m);
    glUniform1i(p.skyMode, int(f.skyMode));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    Fullscreen(p);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// Uploads the vertices of all batches at once, then draws each batch as its range of them.
// Particles do not write depth, so one does not cut out another behind it. After drawing, blending
// is off and depth writing on.
void GlDevice::DrawParticles(const CameraFrame& f) {
    if (f.particleBatches.empty()) return;
    Prog& p = Program("particles", glsl::kParticleVS, std::string(glsl::kLighting) + glsl::kParticleFS);
    glUseProgram(p.id);
    SetFrameUniforms(p, f, f.viewProj);
    glBindVertexArray(dynVao_);
    lastMesh_ = nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.particleVerts.size() * sizeof(ParticleVertex)), f.particleVerts.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const ParticleBatch& b : f.particleBatches) {
        const TextureSlot* slot = b.material->Slot("_MainTex");
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureOf(slot ? slot->texture : nullptr));
        glUniform1i(p.hasTex, slot && slot->texture ? 1 : 0);
        Color c = b.material->GetColor("_Main");
        glUniform4f(p.color, c.r, c.g, c.b, c.a);
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Turns each segment into two vertices of the particle layout, so dynVao_ serves here too. Depth
// testing is left as the caller has it: on within a camera's picture, off for screen lines.
void GlDevice::DrawLines(const std::vector<LineSegment>& lines, const Mat4& viewProj) {
    if (lines.empty()) return;
    Prog& p = Program("lines", glsl::kLineVS, glsl::kLineFS);
    glUseProgram(p.id);
    // Sent at each call and not through SetFrameUniforms, since world and screen lines use
    // different matrices within one pass.
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
    std::vector<ParticleVertex>& v = lineVerts_;
    v.clear();
    v.reserve(lines.size() * 2);
    for (const LineSegment& l : lines) {
        Color32 c = Color32::From(l.color);
        v.push_back({l.a, {}, c});
        v.push_back({l.b, {}, c});
    }
    glBindVertexArray(dynVao_);
    lastMesh_ = nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(ParticleVertex)), v.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_LINES, 0, GLsizei(v.size()));
    glDisable(GL_BLEND);
}

// Finds the framebuffer and size a camera ends up in; despite the name, binding is left to the
// caller. A target texture counts as drawn from here on, so ReadTexture will accept it.
void GlDevice::BindDest(const CameraFrame& f, GLuint& fbo, int& w, int& h) {
    if (f.target) {
        GRT* g = RenderTextureOf(f.target);
        g->drawn = true;
        fbo = g->fbo;
        w = g->w;
        h = g->h;
    } else {
        fbo = screenFbo_;
        w = screenW_;
        h = screenH_;
    }
}

// Gives the GL texture that id stands for, or 0 when there is none, which Blit skips and
// SetRenderTargets turns into an empty slot. CameraTarget is the colour texture that cur points
// to.
GLuint GlDevice::TargetTexture(const RenderTargetId& id, CamBuf& b, const CameraFrame& f) {
    switch (id.kind) {
    case TargetKind::CameraTarget: return b.color[b.cur];
    case TargetKind::GBuffer0:
    case TargetKind::GBuffer1:
    case TargetKind::GBuffer2:
    // Relies on the four GBuffer kinds having consecutive values: GBuffer2 gives index 2.
    case TargetKind::GBuffer3: return b.gb[int(id.kind) - int(TargetKind::GBuffer0)];
    case TargetKind::Temporary:
        for (TempRT& t : temps_)
            if (t.used && t.name == id.name) return t.tex;
        Log::WarningOnce("Command list uses temporary target \"" + id.name + "\" that it did not get");
        return 0;
    case TargetKind::Texture: {
        GRT* g = RenderTextureOf(id.texture);
        if (g) g->drawn = true;
        return g ? g->color : 0;
    }
    case TargetKind::None: return 0;
    }
    (void)f;
    return 0;
}

// Replays the recorded commands list by list. RenderCamera calls it between filling the G-buffer
// and lighting, so a list can still change what lighting will read. haveTarget tells whether a
// usable framebuffer is bound; clears and draws without one are skipped.
void GlDevice::RunCommandLists(const CameraFrame& f, CamBuf& b) {
    for (const CommandList* cl : f.beforeLighting) {
        bool haveTarget = false;
        Prog* lastProg = nullptr;
        for (const CommandList::Command& c : cl->commands()) {
            switch (c.op) {
            case CommandList::Op::GetTemporaryRT: {
                // A size of 0 or less means the camera's own, decided for each dimension alone.
                int w = c.width > 0 ? c.width : b.w, h = c.height > 0 ? c.height : b.h;
                TempRT* slot = nullptr;
                for (TempRT& t : temps_)
                    if (!t.used && t.w == w && t.h == h) slot = &t;
                if (!slot) {
                    temps_.push_back(TempRT{});
                    slot = &temps_.back();
                    slot->w = w;
                    slot->h = h;
                    slot->tex = MakeTex(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
                }
                slot->used = true;
                slot->name = c.dst.name;
                break;
            }
            case CommandList::Op::ReleaseTemporaryRT:
                for (TempRT& t : temps_)
                    if (t.used && t.name == c.dst.name) t.used = false;
                break;
            case CommandList::Op::Blit: {
                GLuint s = TargetTexture(c.src, b, f), d = TargetTexture(c.dst, b, f);
                if (!s || !d) break;
                auto sizeOf = [&](const RenderTargetId& id, int& w, int& h) {
                    w = b.w, h = b.h;
                    if (id.kind == TargetKind::Temporary)
                        for (TempRT& t : temps_)
                            if (t.used && t.name == id.name) w = t.w, h = t.h;
                    if (id.kind == TargetKind::Texture && id.texture) w = id.texture->width(), h = id.texture->height();
                };
                int sw, sh, dw, dh;
                sizeOf(c.src, sw, sh);
                sizeOf(c.dst, dw, dh);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchRead_);
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s, 0);
                glReadBuffer(GL_COLOR_ATTACHMENT0);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchDraw_);
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d, 0);
                GLenum db = GL_COLOR_ATTACHMENT0;
                glDrawBuffers(1, &db);
                // Where source and destination sizes differ, the blit scales with linear
                // filtering.
                glBlitFramebuffer(0, 0, sw, sh, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                // The list's framebuffer is no longer bound, so it must set its targets again
                // before the next clear or draw.
                haveTarget = false;
                break;
            }
            case CommandList::Op::SetRenderTargets: {
                glBindFramebuffer(GL_FRAMEBUFFER, cmdFbo_);
                GLenum bufs[4];
                int n = 0;
                for (int i = 0; i < 4; ++i) {
                    GLuint t = i < int(c.colors.size()) ? TargetTexture(c.colors[size_t(i)], b, f) : 0;
                    // Slots not named are detached, as cmdFbo_ still holds the attachments of its
                    // last use. If TargetTexture has to build a render texture here, it binds
                    // cmdFbo_ again when done.
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, t, 0);
                    // A missing target keeps its place as GL_NONE, so the outputs after it do not
                    // move up.
                    if (i < int(c.colors.size())) bufs[n++] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
                }
                GLuint depth = c.depth.kind == TargetKind::CameraTarget ? b.depth : 0;
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
                glDrawBuffers(n, bufs);
                haveTarget = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
                if (!haveTarget) Log::WarningOnce("Command list \"" + cl->name + "\" set an unusable render target");
                glViewport(0, 0, b.w, b.h);
                lastProg = nullptr;
                break;
            }
            case CommandList::Op::ClearRenderTarget:
                if (!haveTarget) break;
                glDepthMask(GL_TRUE);
                glClearColor(c.color.r, c.color.g, c.color.b, c.color.a);
                glClear((c.clearColor ? GL_COLOR_BUFFER_BIT : 0) | (c.clearDepth ? GL_DEPTH_BUFFER_BIT : 0));
                break;
            case CommandList::Op::DrawMesh: {
                if (!haveTarget) break;
                ShaderKind kind = c.material->shader()->kind;
                bool overlay = kind == ShaderKind::OverlayDiff || kind == ShaderKind::OverlayNorm || kind == ShaderKind::OverlayBoth;
                // Lit materials use the program that writes the G-buffer; overlays and unlit ones
                // use the forward program, whatever the targets are.
                Prog& p = SurfaceProgram(kind, overlay || !c.material->shader()->lit ? Mode::Forward : Mode::GBuffer);
                if (!p.id) break;
                glUseProgram(p.id);
                if (&p != lastProg) {
                    SetFrameUniforms(p, f, f.viewProj);
                    lastProg = &p;
                }
                SetMaterial(p, *c.material, kind);
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LEQUAL);
                // Meshes are tested against the depth but leave it as it is. Less-or-equal lets
                // one that lies exactly on a surface pass.
                glDepthMask(GL_FALSE);
                DrawItem d;
                d.mesh = c.mesh;
                d.subMesh = c.subMesh;
                d.material = c.material.get();
                d.model = c.matrix;
                Draw(p, d);
                glDepthMask(GL_TRUE);
                break;
            }
            }
        }
    }
    // Temporaries live for one camera.
    for (TempRT& t : temps_) t.used = false;
}

// Each effect reads the colour texture at cur and writes the other, after which cur moves over.
// Three effects starting from 0 write to 1, 0 and 1, and RenderCamera then copies from 1.
void GlDevice::RunEffects(const CameraFrame& f, CamBuf& b) {
    if (f.effects.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    Mat4 invProj = f.proj.Inverse(), invVP = f.viewProj.Inverse();
    // Sets an effect's uniforms, with the depth on unit 2 and the current picture on unit 0. It
    // ends with unit 0 active, which the blur passes use to swap in another source.
    auto prep = [&](Prog& p, const EffectParams& e) {
        glUseProgram(p.id);
        SetFrameUniforms(p, f, f.viewProj);
        glUniform2f(p.texel, 1.0f / float(b.w), 1.0f / float(b.h));
        glUniform4f(p.p, e.a, e.b, e.c, e.d);
        glUniform1i(p.samples, e.samples);
        glUniformMatrix4fv(p.invProj, 1, GL_FALSE, invProj.m);
        glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, invVP.m);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, b.depth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, b.color[b.cur]);
    };
    auto flip = [&]() {
        // The framebuffer without depth, since effects may sample the depth texture, and sampling
        // a texture attached for the same draw is undefined.
        glBindFramebuffer(GL_FRAMEBUFFER, b.fboC[1 - b.cur]);
        glViewport(0, 0, b.w, b.h);
    };
    std::string head = std::string(glsl::kLighting) + glsl::kEffectHead;
    for (const EffectParams& e : f.effects) {
        const char* body = nullptr;
        switch (e.kind) {
        case EffectKind::AmbientOcclusion: body = glsl::kAoFS; break;
        case EffectKind::Vignette: body = glsl::kVignetteFS; break;
        case EffectKind::Tonemapping: body = glsl::kTonemapFS; break;
        case EffectKind::ColorGrading: body = glsl::kGradeFS; break;
        case EffectKind::GlobalFog: body = glsl::kFogFS; break;
        case EffectKind::Bloom: break;
        }
        if (e.kind == EffectKind::Bloom) {
            // Half size, but at least one pixel: 1280 by 720 gives 640 by 360.
            int hw = std::max(b.w / 2, 1), hh = std::max(b.h / 2, 1);
            for (Tex2& t : b.bloom)
                if (!t.tex) {
                    t.w = hw;
                    t.h = hh;
                    t.tex = MakeTex(hw, hh, b.hdr ? GL_RGBA16F : GL_RGBA8, GL_RGBA, b.hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, GL_LINEAR);
                    t.fbo = MakeFbo({t.tex}, 0);
                }
            Prog& bright = Program("fx-bright", glsl::kFullscreenVS, head + glsl::kBrightFS);
            prep(bright, e);
            glBindFramebuffer(GL_FRAMEBUFFER, b.bloom[0].fbo);
            glViewport(0, 0, hw, hh);
            Fullscreen(bright);
            Prog& blur = Program("fx-blur", glsl::kFullscreenVS, head + glsl::kBlurFS);
            // One pass per direction. At 640 by 360 the first has a = 1/640 and b = 0, the second
            // a = 0 and b = 1/360. The first goes from buffer 0 to 1 and the second back, so the
            // result ends in buffer 0.
            for (int pass = 0; pass < 2; ++pass) {
                EffectParams be = e;
                be.a = pass == 0 ? 1.0f / hw : 0;
                be.b = pass == 0 ? 0 : 1.0f / hh;
                be.c = e.c;
                prep(blur, be);
                glBindTexture(GL_TEXTURE_2D, b.bloom[pass].tex);
                glBindFramebuffer(GL_FRAMEBUFFER, b.bloom[1 - pass].fbo);
                Fullscreen(blur);
            }
            Prog& add = Program("fx-bloomadd", glsl::kFullscreenVS, head + glsl::kBloomAddFS);
            // Puts the unblurred picture back on unit 0; the blurred one goes to unit 3.
            prep(add, e);
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, b.bloom[0].tex);
            flip();
            Fullscreen(add);
            b.cur = 1 - b.cur;
            continue;
        }
        Prog& p = Program(std::string("fx-") + std::to_string(int(e.kind)), glsl::kFullscreenVS, head + body);
        if (!p.id) continue;
        prep(p, e);
        if (e.kind == EffectKind::ColorGrading) {
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, TextureOf(e.lut));
            // The texture's own settings may use mipmaps and repeat at the edges; here it is read
            // at full size with clamped edges. These settings stay on the GL texture until its
            // next upload.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glActiveTexture(GL_TEXTURE0);
        }
        flip();
        Fullscreen(p);
        b.cur = 1 - b.cur;
    }
    glActiveTexture(GL_TEXTURE0);
}

// Draws one camera from start to finish: shadow map, opaque surfaces (through the G-buffer or
// straight into colour and depth), transparent surfaces, particles, lines, effects, and last the
// copy into its part of the target. Work happens in buffers whose origin is the camera's own
// corner; px and py matter only where the target is read or written.
void GlDevice::RenderCamera(const CameraFrame& f) {
    ++pass_;
    // A rectangle narrowed to nothing still gets a buffer of one pixel, as a texture of size zero
    // cannot be drawn into.
    int pw = std::max(int(f.pixelRect.z), 1), ph = std::max(int(f.pixelRect.w), 1);
    CamBuf& b = BuffersFor(pw, ph, f.hdr, f.deferred);
    GLuint dest;
    int dw, dh;
    BindDest(f, dest, dw, dh);
    int px = int(f.pixelRect.x), py = int(f.pixelRect.y);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);

    // Shadow map of the sun.
    shadowReady_ = false;
    if (f.shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glDepthMask(GL_TRUE);
        glClearDepth(1);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Moves the stored depth a little away from the light, more on steep surfaces, so that a
        // lit surface does not shadow itself through rounding.
        glPolygonOffset(1.5f, 3.0f);
        DrawBatched(f, f.shadowCasters, Mode::Shadow, Pick::All);
        glDisable(GL_POLYGON_OFFSET_FILL);
        shadowReady_ = true;
        ++pass_;  // frame uniforms again with the camera's matrices
    }
    // Bound with or without a shadow, as the programs' shadow samplers point to unit 1.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);

    auto keepOld = [&](GLuint into) {
        // Depth only / nothing: start from what the target already shows.
        if (dest == screenFbo_) ClearScreenIfPending();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, dest);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
        // Both rectangles are pw by ph, so the picture is copied one to one from its place in the
        // target to the buffer's corner.
        glBlitFramebuffer(px, py, px + pw, py + ph, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, into);
    };
    // Fills the colour only. The depth already holds the G-buffer pass at this point, so it must
    // not be cleared.
    auto clearColour = [&]() {
        glBindFramebuffer(GL_FRAMEBUFFER, b.fboC[b.cur]);
        glViewport(0, 0, pw, ph);
        if (f.clear == CameraClearFlags::SolidColor) {
            glClearColor(f.background.r, f.background.g, f.background.b, f.background.a);
            glClear(GL_COLOR_BUFFER_BIT);
        } else if (f.clear == CameraClearFlags::Skybox) {
            DrawSky(f);
        } else {
            keepOld(b.fboC[b.cur]);
        }
    };

    if (f.deferred) {
        glBindFramebuffer(GL_FRAMEBUFFER, b.gbFbo);
        glViewport(0, 0, pw, ph);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Lit opaque surfaces fill the G-buffer; the others draw forward after lighting.
        DrawBatched(f, f.opaque, Mode::GBuffer, Pick::Lit);
        RunCommandLists(f, b);
        clearColour();
        // Lighting into the colour buffer (colour only: the depth is read as a texture).
        glBindFramebuffer(GL_FRAMEBUFFER, b.fboC[b.cur]);
        glViewport(0, 0, pw, ph);
        Prog& lp = Program("deferred", glsl::kFullscreenVS, std::string(glsl::kLighting) + glsl::kDeferredFS);
        glUseProgram(lp.id);
        SetFrameUniforms(lp, f, f.viewProj);
        Mat4 inv = f.viewProj.Inverse();
        glUniformMatrix4fv(lp.invViewProj, 1, GL_FALSE, inv.m);
        for (int i = 0; i < 4; ++i) {
            glActiveTexture(GL_TEXTURE4 + i);
            glBindTexture(GL_TEXTURE_2D, b.gb[i]);
        }
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, b.depth);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        Fullscreen(lp);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        // The depth of the G-buffer pass is attached again, so unlit surfaces are hidden by lit
        // ones in front of them.
        glBindFramebuffer(GL_FRAMEBUFFER, b.fboCD[b.cur]);
        glViewport(0, 0, pw, ph);
        DrawBatched(f, f.opaque, Mode::Forward, Pick::Unlit);
    } else {
        // Colour and depth in one framebuffer (each switch costs a software driver a flush).
        glBindFramebuffer(GL_FRAMEBUFFER, b.fboCD[b.cur]);
        glViewport(0, 0, pw, ph);
        glDepthMask(GL_TRUE);
        glClearDepth(1);
        if (f.clear == CameraClearFlags::SolidColor) {
            glClearColor(f.background.r, f.background.g, f.background.b, f.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            // Depth starts fresh also when the old colour is kept, since the shared buffer may
            // hold another camera's depth.
            glClear(GL_DEPTH_BUFFER_BIT);
            if (f.clear == CameraClearFlags::Skybox) DrawSky(f);
            else keepOld(b.fboCD[b.cur]);
        }
        DrawBatched(f, f.opaque, Mode::Forward, Pick::All);
    }

    // Transparent surfaces, particles and lines over the opaque picture.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawSurfaces(f, f.transparent, Mode::Forward);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    DrawParticles(f);
    if (f.lines) DrawLines(*f.lines, f.viewProj);

    RunEffects(f, b);

    // Into the target's viewport.
    if (dest == screenFbo_) ClearScreenIfPending();
    glBindFramebuffer(GL_FRAMEBUFFER, dest);
    // The viewport limits the triangle to the camera's rectangle; the rest of the target keeps its
    // picture.
    glViewport(px, py, pw, ph);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    Prog& copy = Program("copy", glsl::kFullscreenVS, glsl::kCopyFS);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.color[b.cur]);
    Fullscreen(copy);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // Depth goes along only to render textures that have it. The blit needs equal depth formats,
    // and both sides are GL_DEPTH_COMPONENT24. Either fboCD would do, as the two share one depth
    // texture.
    if (f.target && f.target->depth() > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, b.fboCD[b.cur]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dest);
        glBlitFramebuffer(0, 0, pw, ph, px, py, px + pw, py + ph, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindVertexArray(0);
    lastMesh_ = nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws straight into the target over the finished picture, in pixels of the camera's rectangle:
// at 800 by 600, point (400, 300) is the middle and (0, 0) the lower left corner.
void GlDevice::DrawScreenLines(const CameraFrame& f, const std::vector<LineSegment>& lines) {
    GLuint dest;
    int dw, dh;
    BindDest(f, dest, dw, dh);
    if (dest == screenFbo_) ClearScreenIfPending();
    glBindFramebuffer(GL_FRAMEBUFFER, dest);
    int px = int(f.pixelRect.x), py = int(f.pixelRect.y), pw = int(f.pixelRect.z), ph = int(f.pixelRect.w);
    glViewport(px, py, pw, ph);
    glDisable(GL_DEPTH_TEST);
    Mat4 ortho = Mat4::Ortho(0, float(pw), 0, float(ph), -1, 1);
    DrawLines(lines, ortho);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

std::unique_ptr<Device> CreateGlDevice(const WindowConfig& cfg, std::string* error) {
    auto d = std::make_unique<GlDevice>();
    // On failure the device is destroyed here, which frees whatever Init had made before it
    // stopped.
    if (!d->Init(cfg, error)) return nullptr;
    return d;
}

}  // namespace eng::gfx
