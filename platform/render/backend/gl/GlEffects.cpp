// Image effects of the GL backend: each effect a full-screen pass between the camera's two
// colour buffers (bloom through two half-size buffers).
#include <algorithm>

#include "platform/render/backend/gl/GlShaders.h"
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

// Each effect reads colour buffer b.cur and draws into the other one, then b.cur changes sides, so
// the next effect starts from that result and b.cur names the finished image on return. Effects
// run in list order. An empty list touches no GL state; otherwise depth test, depth writes and
// blending are still off on return.
void GlDevice::RunEffects(const CameraFrame& f, CamBuf& b) {
    if (f.effects.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    Mat4 invProj = f.proj.Inverse(), invVP = f.viewProj.Inverse();
    // Unit 0 is made active last, so a glBindTexture right after prep replaces the source image;
    // the blur relies on that.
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
    // Binds the buffer that is not being read, since sampling a texture while drawing into it is
    // undefined. The viewport is set again because bloom shrinks it.
    auto flip = [&]() {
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
        // Leaves body null: bloom has its own branch, which continues the loop before body is
        // used.
        case EffectKind::Bloom: break;
        }
        if (e.kind == EffectKind::Bloom) {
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
            // Pass 0 blurs bloom[0] along x into bloom[1]; pass 1 blurs that along y back into
            // bloom[0], where the add step reads it. For a buffer 1920 wide hw is 960, so be.a is
            // 1/960, one texel of the half-size buffer.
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
            prep(add, e);
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, b.bloom[0].tex);
            flip();
            Fullscreen(add);
            b.cur = 1 - b.cur;
            continue;
        }
        Prog& p = Program(std::string("fx-") + std::to_string(int(e.kind)), glsl::kFullscreenVS, head + body);
        // A program that failed to build skips its effect; b.cur stays put, so the image passes on
        // unchanged.
        if (!p.id) continue;
        prep(p, e);
        if (e.kind == EffectKind::ColorGrading) {
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, TextureOf(e.lut));
            // These settings belong to the texture object and outlast this pass. Clamping keeps
            // lookups at the edge from blending with the opposite side.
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

}  // namespace eng::gfx::gl
