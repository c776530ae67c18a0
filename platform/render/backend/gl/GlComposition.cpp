// One camera's frame on the GL backend: the shadow map, the deferred or forward opaque passes,
// transparent surfaces, particles and lines, the image effects, then the copy into the target's
// viewport; and pixel lines over a camera's picture.
#include <algorithm>
#include <cmath>

#include "platform/render/backend/gl/GlShaders.h"
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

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

namespace {

// The pixels of a (pw x ph) picture that a light reaching `range` from p can touch: the screen
// box around its cube's corners (the whole picture when the cube reaches behind the eye). False
// when the box is empty.
bool LightRect(const Mat4& viewProj, const Vec3& p, float range, int pw, int ph, int rect[4]) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 c = p + Vec3((i & 1) ? range : -range, (i & 2) ? range : -range, (i & 4) ? range : -range);
        const Vec4 h = viewProj * Vec4(c.x, c.y, c.z, 1);
        if (!(h.w > 1e-3f)) {
            rect[0] = 0, rect[1] = 0, rect[2] = pw, rect[3] = ph;
            return true;
        }
        const float sx = (h.x / h.w * 0.5f + 0.5f) * float(pw), sy = (h.y / h.w * 0.5f + 0.5f) * float(ph);
        x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    const int ix0 = std::max(int(std::floor(x0)) - 1, 0), iy0 = std::max(int(std::floor(y0)) - 1, 0);
    const int ix1 = std::min(int(std::ceil(x1)) + 1, pw), iy1 = std::min(int(std::ceil(y1)) + 1, ph);
    if (ix1 <= ix0 || iy1 <= iy0) return false;
    rect[0] = ix0, rect[1] = iy0, rect[2] = ix1 - ix0, rect[3] = iy1 - iy0;
    return true;
}

}  // namespace

void GlDevice::LightGBuffer(const CameraFrame& f, int pw, int ph) {
    // The surfaces take the first eight lights of the list, directional ones first.
    const int n = std::min<int>(int(f.lights.size()), 8);
    int directional = 0;
    while (directional < n && f.lights[size_t(directional)].type == LightType::Directional) ++directional;
    const Mat4 inv = f.viewProj.Inverse();
    Prog& lp = Program("deferred", glsl::kFullscreenVS, std::string(glsl::kLighting) + glsl::kDeferredFS);
    glUseProgram(lp.id);
    SetFrameUniforms(lp, f, f.viewProj);
    glUniform1i(lp.lightCount, directional);
    glUniformMatrix4fv(lp.invViewProj, 1, GL_FALSE, inv.m);
    Fullscreen(lp);
    if (directional == n) return;

    // A software driver shades every light at every pixel of a full-screen pass; a street lamp
    // reaches a small part of the picture, so each one lights only the box it can reach.
    Prog& one = Program("deferred-light", glsl::kFullscreenVS, std::string(glsl::kLighting) + glsl::kDeferredLightFS);
    glUseProgram(one.id);
    SetFrameUniforms(one, f, f.viewProj);
    glUniform1i(one.lightCount, 1);
    glUniformMatrix4fv(one.invViewProj, 1, GL_FALSE, inv.m);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_SCISSOR_TEST);
    for (int i = directional; i < n; ++i) {
        const LightItem& l = f.lights[size_t(i)];
        int rect[4];
        if (!LightRect(f.viewProj, l.position, l.range, pw, ph, rect)) continue;
        glScissor(rect[0], rect[1], rect[2], rect[3]);
        glUniform4f(one.lightPos, l.position.x, l.position.y, l.position.z, float(int(l.type)));
        glUniform4f(one.lightDir, l.direction.x, l.direction.y, l.direction.z, l.cosHalfAngle);
        glUniform4f(one.lightColor, l.color.r, l.color.g, l.color.b, l.range);
        Fullscreen(one);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

void GlDevice::RenderCamera(const CameraFrame& f) {
    ++pass_;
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
        glPolygonOffset(1.5f, 3.0f);
        DrawBatched(f, f.shadowCasters, Mode::Shadow, Pick::All);
        glDisable(GL_POLYGON_OFFSET_FILL);
        shadowReady_ = true;
        ++pass_;  // frame uniforms again with the camera's matrices
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);

    auto keepOld = [&](GLuint into) {
        // Depth only / nothing: start from what the target already shows.
        if (dest == screenFbo_) ClearScreenIfPending();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, dest);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
        glBlitFramebuffer(px, py, px + pw, py + ph, 0, 0, pw, ph, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, into);
    };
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
        for (int i = 0; i < 4; ++i) {
            glActiveTexture(GL_TEXTURE4 + i);
            glBindTexture(GL_TEXTURE_2D, b.gb[i]);
        }
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, b.depth);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        LightGBuffer(f, pw, ph);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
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
    for (const WorldUiItem& u : f.worldUi) DrawUiList(*u.list, f, f.viewProj, true);
    DrawParticles(f);
    if (f.lines) DrawLines(*f.lines, f.viewProj);

    RunEffects(f, b);

    // Into the target's viewport.
    if (dest == screenFbo_) ClearScreenIfPending();
    glBindFramebuffer(GL_FRAMEBUFFER, dest);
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
    if (f.target && f.target->depth() > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, b.fboCD[b.cur]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dest);
        glBlitFramebuffer(0, 0, pw, ph, px, py, px + pw, py + ph, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindVertexArray(0);
    lastMesh_ = nullptr;
    // The target stays bound: the camera canvases and the screen canvases that follow draw into
    // it without a framebuffer switch (which costs a software driver a flush).
}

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
}

}  // namespace eng::gfx::gl
