#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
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
//
// One concern per file: GlWindow.cpp (window, display, the screen framebuffer and the frame's
// begin and end), GlPrograms.cpp (shader programs), GlResources.cpp (the caches of meshes,
// textures, render textures and camera buffers), GlPasses.cpp (the surface, shadow, sky,
// particle and line passes), GlCommandLists.cpp, GlEffects.cpp (image effects),
// GlComposition.cpp (one camera's passes in order and its copy into the target) and GlUiPass.cpp
// (UI draw lists over a target and in a camera's view).
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/backend/Device.h"

namespace eng::gfx::gl {

constexpr int kShadowSize = 2048;
// Per-instance attributes of the batched draws: the model matrix's four columns, then the
// normal matrix's three, from attribute kInstanceAttrib on.
constexpr GLuint kInstanceAttrib = 5;
constexpr size_t kInstanceFloats = 16 + 9;
// Skinned meshes: four bone indices (bytes) and four weights per vertex, from a buffer of their
// own; the bone matrices come as rows of 3x4 matrices, at most kMaxBones of them per draw.
constexpr GLuint kSkinAttrib = 12;
constexpr int kMaxBones = 64;
// Coarse versions of dense meshes: meshes of at least kCoarseFromTriangles triangles get them on
// grids of kCoarseCells cells along their longest side, each kept when it has at most
// kCoarseAtMost of the triangles of the finer one kept before it; the coarsest whose cell comes
// to at most kCoarsePixels on screen (divided by the quality settings' level-of-detail bias) is
// drawn.
constexpr size_t kCoarseFromTriangles = 400;
constexpr int kCoarseCells[] = {32, 16, 8};
constexpr float kCoarseAtMost = 0.6f;
constexpr float kCoarsePixels = 2.0f;

struct SkinVertex {
    uint8_t bones[4];
    float weights[4];
};

struct Vertex {
    float pos[3];
    float normal[3];
    float tangent[4];
    float uv[2];
    uint8_t color[4];
};

struct GMesh {
    std::weak_ptr<Mesh> ref;
    GLuint vao = 0, vbo = 0, ibo = 0, skinVbo = 0;
    uint32_t version = 0, indexVersion = 0;
    int uploads = 0;
    std::vector<std::pair<size_t, GLsizei>> subs;  // byte offset, index count
    // A dense mesh's coarse versions, finest first (their index lists follow the full ones):
    // the coarsest whose cell comes to about a pixel on screen is drawn.
    struct Coarse {
        float cell = 0;
        std::vector<std::pair<size_t, GLsizei>> subs;
    };
    std::vector<Coarse> coarse;
};

struct GTex {
    std::weak_ptr<Texture> ref;
    GLuint tex = 0;
    uint32_t version = 0;
};

// A UI draw list kept on the GPU while its stamp stays the same.
struct GUiList {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t stamp = 0;
    uint64_t usedInFrame = 0;
    bool runsAlone = false;  // its runs share vertices: each is drawn with its texture alone
};

struct GRT {
    const RenderTexture* key = nullptr;
    std::weak_ptr<RenderTexture> ref;
    GLuint color = 0, depth = 0, fbo = 0;
    int w = 0, h = 0;
    uint32_t version = 0;
    bool drawn = false;
};

struct Prog {
    GLuint id = 0;
    GLint model, viewProj, normalMat, mainST, color, mainTex, metallic, gloss, emission, scratch, burn, tint, rim, receive;
    GLint camPos, ambient, lightCount, lightPos, lightDir, lightColor, shadowMap, shadowVP, shadowParams, fog, fogColor;
    GLint sky, horizon, ground, invViewProj, skyMode, hasTex;
    GLint src, depth, aux, texel, p, samples, invProj;
    GLint gb[4];
    GLint instanced;
    GLint bones, skinWeights;
    uint64_t stamp = 0;  // camera pass whose frame uniforms it holds
};

struct Tex2 {
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;
};

struct CamBuf {
    int w = 0, h = 0;
    bool hdr = false;
    GLuint color[2] = {0, 0};
    GLuint depth = 0;
    GLuint fboCD[2] = {0, 0};  // colour + depth
    GLuint fboC[2] = {0, 0};   // colour only
    GLuint gb[4] = {0, 0, 0, 0};
    GLuint gbFbo = 0;
    // The deferred lights' pass: the colour buffers with a copy of the scene's depth to test
    // their boxes against (the scene's own depth is read as a texture meanwhile).
    GLuint lightDepth = 0;
    GLuint fboLight[2] = {0, 0};
    Tex2 bloom[2];
    int cur = 0;
};

struct TempRT {
    std::string name;
    GLuint tex = 0;
    int w = 0, h = 0;
    bool used = false;
};

GLuint MakeTex(int w, int h, GLenum ifmt, GLenum fmt, GLenum type, GLint filter);
GLuint MakeFbo(std::initializer_list<GLuint> colors, GLuint depth);
// Inverse transpose of the upper 3x3, column-major.
void Mat3NormalOf(const Mat4& m, float out[9]);

class GlDevice : public Device {
public:
    ~GlDevice() override { Shutdown(); }

    bool Init(const WindowConfig& cfg, std::string* error);

    bool IsNull() const override { return false; }
    std::string Name() const override { return "gl"; }
    void ScreenSize(int& w, int& h) override;
    float Dpi() override;

    void BeginFrame() override;
    void EndFrame() override;
    bool ReadScreen(std::vector<Color32>& px, int& w, int& h) override;
    bool ReadTexture(const RenderTexture& rt, std::vector<Color32>& px) override;

    // ---- window -------------------------------------------------------------------------------
    void SetWindowMode(int w, int h, bool fs) override;
    bool FullScreen() const override { return fullScreen_; }
    std::vector<DisplayInfo> Displays() override;
    std::vector<Resolution> Modes() override;
    int CurrentDisplay() override;
    void MoveToDisplay(int i) override;
    void SetVSync(int n) override;

    // ---- cameras ------------------------------------------------------------------------------
    void RenderCamera(const CameraFrame& f) override;
    void DrawScreenLines(const CameraFrame& f, const std::vector<LineSegment>& lines) override;
    void DrawUi(const UiOverlay& o) override;

private:
    // Program variants.
    enum class Mode { Forward, GBuffer, Shadow };
    // Which of a list's items a pass draws (by their shader being lit or not).
    enum class Pick { All, Lit, Unlit };
    // A run of the sorted items drawn with one instanced call, from instance record `base` on.
    struct Batch {
        uint32_t first = 0, count = 0;
        size_t base = 0;
        int coarse = 0;
    };
    Prog& SurfaceProgram(ShaderKind kind, Mode mode, bool skinned = false);
    Prog& Program(const std::string& key, const std::string& vs, const std::string& fs);
    Prog* Build(const std::string& vs, const std::string& fs, std::string* err);
    bool Warm(std::string* err);

    GMesh* MeshOf(const std::shared_ptr<Mesh>& m);
    void UploadSkin(GMesh& g, const Mesh& m);
    GLuint TextureOf(const std::shared_ptr<Texture>& t);
    GRT* RenderTextureOf(const std::shared_ptr<RenderTexture>& t);
    CamBuf& BuffersFor(int w, int h, bool hdr, bool deferred);
    void EnsureScreen(int w, int h);
    void ClearScreenIfPending();
    bool InitWindow(const WindowConfig& cfg, std::string* error);
    void ShutdownWindow();
    void ReleaseResources();
    void Sweep();
    void Shutdown();

    void SetFrameUniforms(Prog& p, const CameraFrame& f, const Mat4& viewProj);
    void SetMaterial(Prog& p, const Material& m, ShaderKind kind);
    // `coarse` k > 0: the mesh's coarse version k - 1.
    void Draw(Prog& p, const DrawItem& d, int coarse = 0);
    // Which of its mesh's coarse versions an item is drawn with as small as it is on the camera's
    // screen: 0 the full mesh, k the version k - 1.
    int CoarseLevel(const CameraFrame& f, const DrawItem& d);
    void DrawSurfaces(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick = Pick::All);
    void DrawBatched(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick);
    void DrawBatches(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Prog*& lastProg,
                     const Material*& lastMat);
    void DrawSky(const CameraFrame& f);
    void DrawParticles(const CameraFrame& f);
    void DrawLines(const std::vector<LineSegment>& lines, const Mat4& viewProj);
    void DrawUiList(const UiDrawList& list, const CameraFrame& f, const Mat4& viewProj, bool inWorld);
    // Binds the vertex array holding the list's vertices and indices: the list's own while its
    // stamp is unchanged (uploaded once), the streamed one for an unstamped list. Gives whether
    // each run has to be drawn with its texture alone.
    bool BindUiList(const UiDrawList& list);
    static void MakeUiArrays(GLuint& vao, GLuint& vbo, GLuint& ibo);
    void SweepUiLists(bool all);
    void RunCommandLists(const CameraFrame& f, CamBuf& b);
    void RunEffects(const CameraFrame& f, CamBuf& b);
    void Fullscreen(Prog& p);
    // The deferred lighting: the directional lights over the whole picture, then each point and
    // spot light added over the part of the screen its reach can cover.
    void LightGBuffer(const CameraFrame& f, CamBuf& b, int pw, int ph);
    GLint volumeLoc_ = -1;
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
    uint64_t pass_ = 0;
    bool shadowReady_ = false;
    const Mesh* lastMesh_ = nullptr;  // bound now (reset whenever another VAO is bound)
    GMesh* lastMeshG_ = nullptr;
    Prog* surfaceProgs_[16][3][2] = {};
    std::vector<float> bonesRows_;  // one skinned draw's bone matrices as uniform rows
    // Instance records of the batched passes: a vertex buffer refilled per pass.
    GLuint instBuf_ = 0;
    std::vector<float> inst_;
    std::vector<uint32_t> order_;
    std::vector<uint8_t> coarse_;  // per item of the pass: its CoarseLevel
    std::vector<Batch> batches_;
    std::vector<ParticleVertex> lineVerts_;
    // UI draw lists: streamed vertices and indices, and the frame uniforms of the overlays (no
    // lights, no fog).
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    CameraFrame uiFrame_;
    std::unordered_map<const UiDrawList*, GUiList> uiLists_;
    uint64_t frames_ = 0;  // frames shown
};

}  // namespace eng::gfx::gl
