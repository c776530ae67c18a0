// Creation and teardown of the GL backend: the window, the GL objects every frame shares (the
// empty and dynamic vertex arrays, scratch framebuffers, the white texture, the shadow map) and the
// shader programs, all built up front.
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

// The window comes first because every GL call after it needs a current context. On false the
// device is not usable, and error must point to a string, as a shader failure writes to it
// unchecked.
bool GlDevice::Init(const WindowConfig& cfg, std::string* error) {
    if (!InitWindow(cfg, error)) return false;
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    // The vertex array remembers the buffer and the layout set below, so later draws only bind it
    // and refill the buffer. The layout must match ParticleVertex.
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, position));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, uv));
    glEnableVertexAttribArray(4);
    // Normalized: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), (void*)offsetof(ParticleVertex, color));
    MakeUiArrays(uiVao_, uiVbo_, uiIbo_);
    uiFrame_.name = "UI";
    uiFrame_.ambient = Color::White();
    glGenFramebuffers(1, &scratchRead_);
    glGenFramebuffers(1, &scratchDraw_);
    glGenFramebuffers(1, &cmdFbo_);
    glGenBuffers(1, &instBuf_);
    // One white pixel stands in for a missing texture.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps. With this single level the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Shadow map.
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // Storage only; RenderCamera clears it before it draws the shadow casters.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a comparison, not the depth: with 0.4 stored, a reference of
    // 0.3 gives 1 (lit) and 0.5 gives 0 (shadowed). The linear filter blends such results at
    // shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // There is no colour attachment, so drawing and reading colour are turned off; GL 3.3 would
    // otherwise call the framebuffer incomplete. The setting belongs to this framebuffer and is
    // needed once.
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
    // Set last, after every step has succeeded.
    ok_ = true;
    return true;
}

// GL deletes act on the current context, so this one is made current first, and the objects go
// before the window does. Without a context only the window part runs.
void GlDevice::Shutdown() {
    if (ctx_) {
        SDL_GL_MakeCurrent(window_, ctx_);
        ReleaseResources();
    }
    ShutdownWindow();
}

// Needs the context current. GL ignores the name 0, so objects that were never made do no harm
// here. The maps and names are not reset, so nothing may draw with them afterwards.
void GlDevice::ReleaseResources() {
    for (auto& [k, p] : progs_)
        if (p.id) glDeleteProgram(p.id);
    for (auto& [k, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        if (g.skinVbo) glDeleteBuffers(1, &g.skinVbo);
    }
    for (auto& [k, g] : textures_) glDeleteTextures(1, &g.tex);
    for (auto& [k, g] : rts_) {
        glDeleteFramebuffers(1, &g.fbo);
        glDeleteTextures(1, &g.color);
        // Only some render textures have a depth texture.
        if (g.depth) glDeleteTextures(1, &g.depth);
    }
    // Both colour textures share one depth texture: fboCD has colour with depth, fboC colour
    // alone.
    for (CamBuf& b : bufs_) {
        glDeleteTextures(2, b.color);
        glDeleteTextures(1, &b.depth);
        glDeleteFramebuffers(2, b.fboCD);
        glDeleteFramebuffers(2, b.fboC);
        // Only buffers made for deferred cameras have these. lightDepth is the copy that light
        // volumes are tested against while the shader reads the original depth.
        if (b.gbFbo) {
            glDeleteTextures(4, b.gb);
            glDeleteFramebuffers(1, &b.gbFbo);
            glDeleteTextures(1, &b.lightDepth);
            glDeleteFramebuffers(2, b.fboLight);
        }
        for (Tex2& t : b.bloom)
            if (t.tex) {
                glDeleteTextures(1, &t.tex);
                glDeleteFramebuffers(1, &t.fbo);
            }
    }
    // Includes the slots not in use, since releasing a temporary never deletes its texture.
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
    SweepUiLists(true);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteBuffers(1, &uiIbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteVertexArrays(1, &dynVao_);
    glDeleteVertexArrays(1, &emptyVao_);
}

}  // namespace eng::gfx::gl

namespace eng::gfx {

std::unique_ptr<Device> CreateGlDevice(const WindowConfig& cfg, std::string* error) {
    auto d = std::make_unique<gl::GlDevice>();
    // Returning here destroys the partly built device; the caller gets null and the reason in
    // error.
    if (!d->Init(cfg, error)) return nullptr;
    return d;
}

}  // namespace eng::gfx
