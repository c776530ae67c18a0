// Command lists of the GL backend: the "before lighting" commands of a deferred camera (blits,
// render targets over the G-buffer and temporaries, clears and mesh draws).
#include "platform/core/Log.h"
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

// Resolves a command's target name to the GL texture behind it for this camera. A result of 0
// means there is nothing to use, and callers must check for it: the blit is skipped, and a render
// target slot stays empty.
GLuint GlDevice::TargetTexture(const RenderTargetId& id, CamBuf& b, const CameraFrame& f) {
    switch (id.kind) {
    case TargetKind::CameraTarget: return b.color[b.cur];
    case TargetKind::GBuffer0:
    case TargetKind::GBuffer1:
    case TargetKind::GBuffer2:
    // The index is the distance from GBuffer0, so GBuffer2 gives gb[2]. The four kinds have to
    // stay consecutive in the enum.
    case TargetKind::GBuffer3: return b.gb[int(id.kind) - int(TargetKind::GBuffer0)];
    case TargetKind::Temporary:
        // A released slot keeps its old name, so the used flag must be tested too, or a list could
        // still reach a temporary it has given back.
        for (TempRT& t : temps_)
            if (t.used && t.name == id.name) return t.tex;
        Log::WarningOnce("Command list uses temporary target \"" + id.name + "\" that it did not get");
        return 0;
    case TargetKind::Texture: {
        GRT* g = RenderTextureOf(id.texture);
        // Set whether the texture is about to be written or only read by a blit.
        if (g) g->drawn = true;
        return g ? g->color : 0;
    }
    case TargetKind::None: return 0;
    }
    (void)f;
    return 0;
}

// Runs between the G-buffer fill and the lighting, so the G-buffer and its depth are already
// complete. Commands run strictly in order. The target set by one command holds for the clears and
// draws after it, while temporaries can carry over from one list to the next.
void GlDevice::RunCommandLists(const CameraFrame& f, CamBuf& b) {
    for (const CommandList* cl : f.beforeLighting) {
        // Each list starts without a target: its clears and draws do nothing until it has set one
        // of its own.
        bool haveTarget = false;
        Prog* lastProg = nullptr;
        for (const CommandList::Command& c : cl->commands()) {
            switch (c.op) {
            case CommandList::Op::GetTemporaryRT: {
                // Zero or less means the camera's size, for each side separately: 640 x 0 under a
                // 1280 x 720 camera gives 640 x 720.
                int w = c.width > 0 ? c.width : b.w, h = c.height > 0 ? c.height : b.h;
                TempRT* slot = nullptr;
                for (TempRT& t : temps_)
                    if (!t.used && t.w == w && t.h == h) slot = &t;
                if (!slot) {
                    temps_.push_back(TempRT{});
                    // The pointer is taken after the push, which may move the whole array.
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
                // Only the flag changes. The texture stays in the pool for a later request of
                // exactly the same size.
                for (TempRT& t : temps_)
                    if (t.used && t.name == c.dst.name) t.used = false;
                break;
            case CommandList::Op::Blit: {
                GLuint s = TargetTexture(c.src, b, f), d = TargetTexture(c.dst, b, f);
                // A skipped blit leaves the bound framebuffer and haveTarget as they were.
                if (!s || !d) break;
                auto sizeOf = [&](const RenderTargetId& id, int& w, int& h) {
                    // The camera's size is the default, which fits the camera target and the
                    // G-buffer textures.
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
                // Source and destination may differ in size, and the linear filter then scales the
                // picture.
                glBlitFramebuffer(0, 0, sw, sh, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                // The blit has unbound the list's framebuffer, so it must set its targets again
                // before it clears or draws.
                haveTarget = false;
                break;
            }
            case CommandList::Op::SetRenderTargets: {
                glBindFramebuffer(GL_FRAMEBUFFER, cmdFbo_);
                GLenum bufs[4];
                int n = 0;
                for (int i = 0; i < 4; ++i) {
                    GLuint t = i < int(c.colors.size()) ? TargetTexture(c.colors[size_t(i)], b, f) : 0;
                    // All four slots are written each time, with 0 detaching a texture left by an
                    // earlier command in this shared framebuffer.
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, t, 0);
                    // An unresolved colour keeps its place as GL_NONE, so later shader outputs
                    // don't shift: three colours with the second missing give attachment 0, none,
                    // attachment 2.
                    if (i < int(c.colors.size())) bufs[n++] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
                }
                // Only the camera's own depth can be attached; with another kind there is no depth
                // to test or clear.
                GLuint depth = c.depth.kind == TargetKind::CameraTarget ? b.depth : 0;
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
                glDrawBuffers(n, bufs);
                // A framebuffer with nothing attached is incomplete as well, and the draws that
                // follow are then skipped.
                haveTarget = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
                if (!haveTarget) Log::WarningOnce("Command list \"" + cl->name + "\" set an unusable render target");
                glViewport(0, 0, b.w, b.h);
                lastProg = nullptr;
                break;
            }
            case CommandList::Op::ClearRenderTarget:
                if (!haveTarget) break;
                // glClear obeys the depth mask, so the mask must be on for the depth to be
                // cleared.
                glDepthMask(GL_TRUE);
                glClearColor(c.color.r, c.color.g, c.color.b, c.color.a);
                glClear((c.clearColor ? GL_COLOR_BUFFER_BIT : 0) | (c.clearDepth ? GL_DEPTH_BUFFER_BIT : 0));
                break;
            case CommandList::Op::DrawMesh: {
                if (!haveTarget) break;
                ShaderKind kind = c.material->shader()->kind;
                bool overlay = kind == ShaderKind::OverlayDiff || kind == ShaderKind::OverlayNorm || kind == ShaderKind::OverlayBoth;
                // Overlays and unlit shaders write their colour straight into the bound targets;
                // other lit shaders use the G-buffer variant.
                Prog& p = SurfaceProgram(kind, overlay || !c.material->shader()->lit ? Mode::Forward : Mode::GBuffer);
                if (!p.id) break;
                glUseProgram(p.id);
                // Frame uniforms are sent once per run of draws with the same program, and again
                // after the targets change.
                if (&p != lastProg) {
                    SetFrameUniforms(p, f, f.viewProj);
                    lastProg = &p;
                }
                SetMaterial(p, *c.material, kind);
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LEQUAL);
                // Draws are tested against the scene's depth but don't alter it, since the
                // lighting reads it later.
                glDepthMask(GL_FALSE);
                DrawItem d;
                d.mesh = c.mesh;
                d.subMesh = c.subMesh;
                // A borrowed pointer: the command keeps the material alive while it is drawn.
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

}  // namespace eng::gfx::gl
