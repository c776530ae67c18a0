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

void GlDevice::LightGBuffer(const CameraFrame& f, CamBuf& b, int pw, int ph) {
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

    // A software driver shades every light at every pixel of a full-screen pass, and a street
    // lamp reaches a small part of the picture: each point or spot light draws the inner faces of
    // a ball around its reach, where the scene's surface lies in front of them, and adds its
    // light there (the shader drops the pixels beyond its reach).
    Prog& one = Program("deferred-light", glsl::kLightVolumeVS, std::string(glsl::kLighting) + glsl::kDeferredLightFS);
    if (!one.id) return;
    glUseProgram(one.id);
    SetFrameUniforms(one, f, f.viewProj);
    glUniform1i(one.lightCount, 1);
    glUniformMatrix4fv(one.invViewProj, 1, GL_FALSE, inv.m);
    glUniform2f(one.texel, 1.0f / float(pw), 1.0f / float(ph));
    const GLint volume = glGetUniformLocation(one.id, "uVolume");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.gbFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, b.fboLight[b.cur]);
    glBlitFramebuffer(0, 0, pw, ph, 0, 0, pw, ph, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, b.fboLight[b.cur]);
    glViewport(0, 0, pw, ph);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_CLAMP);  // a ball reaching past the far plane still covers its surfaces
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(emptyVao_);
    lastMesh_ = nullptr;
    for (int i = directional; i < n; ++i) {
        const LightItem& l = f.lights[size_t(i)];
        glUniform4f(volume, l.position.x, l.position.y, l.position.z, l.range * 1.01f);
        glUniform4f(one.lightPos, l.position.x, l.position.y, l.position.z, float(int(l.type)));
        glUniform4f(one.lightDir, l.direction.x, l.direction.y, l.direction.z, l.cosHalfAngle);
        glUniform4f(one.lightColor, l.color.r, l.color.g, l.color.b, l.range);
        glDrawArrays(GL_TRIANGLES, 0, glsl::kLightBallVertices);
    }
    glDisable(GL_BLEND);
    glCullFace(GL_BACK);
    glDisable(GL_DEPTH_CLAMP);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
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
        LightGBuffer(f, b, pw, ph);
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
