// Draw passes of the GL backend: frame uniforms and materials, the surface passes (one draw per
// item, or instanced batches of items that share mesh and material), the sky, particles and lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/render/QualitySettings.h"
#include "platform/render/backend/gl/GlShaders.h"
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

void Mat3NormalOf(const Mat4& m, float out[9]) {
    float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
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

// Uniforms persist in their program object, so one upload per program and value of pass_ is
// enough. The stamp looks at neither f nor viewProj: pass_ has to change before either does, or
// the program keeps the old values. The program must already be in use.
void GlDevice::SetFrameUniforms(Prog& p, const CameraFrame& f, const Mat4& viewProj) {
    if (p.stamp == pass_) return;
    p.stamp = pass_;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(p.camPos, f.position.x, f.position.y, f.position.z);
    glUniform3f(p.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
    // The first eight lights in list order are sent and the rest dropped, which also bounds the
    // arrays: 8 lights of 4 floats fill the 32.
    int n = std::min<int>(int(f.lights.size()), 8);
    float pos[32], dir[32], col[32];
    for (int i = 0; i < n; ++i) {
        const LightItem& l = f.lights[size_t(i)];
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
    // Shadows need more than f.shadows: the first light must be directional and shadowReady_ set.
    bool sh = f.shadows && shadowReady_ && !f.lights.empty() && f.lights[0].type == LightType::Directional;
    glUniformMatrix4fv(p.shadowVP, 1, GL_FALSE, f.shadowViewProj.m);
    glUniform3f(p.shadowParams, sh ? 1.0f : 0.0f, f.shadowStrength, std::max(f.shadowBias, 0.0f));
    // Zero means no fog, so the mode is shifted up by one: mode 0 goes out as 1.
    glUniform4f(p.fog, f.fog ? float(int(f.fogMode) + 1) : 0.0f, f.fogDensity, f.fogStart, f.fogEnd);
    glUniform3f(p.fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);
    glUniform3f(p.sky, f.skyColor.r, f.skyColor.g, f.skyColor.b);
    glUniform3f(p.horizon, f.horizonColor.r, f.horizonColor.g, f.horizonColor.b);
    glUniform3f(p.ground, f.groundColor.r, f.groundColor.g, f.groundColor.b);
}

// Fills the program in use from the material, with fallbacks for optional properties that aren't
// set. The values and the texture binding last until overwritten, so callers skip this call while
// program and material stay the same.
void GlDevice::SetMaterial(Prog& p, const Material& m, ShaderKind kind) {
    Color c = m.GetColor("_Main");
    glUniform4f(p.color, c.r, c.g, c.b, c.a);
    const TextureSlot* slot = m.Slot("_MainTex");
    Vec2 sc = slot ? slot->scale : Vec2(1, 1), of = slot ? slot->offset : Vec2(0, 0);
    glUniform4f(p.mainST, sc.x, sc.y, of.x, of.y);
    glActiveTexture(GL_TEXTURE0);
    GLuint t = TextureOf(slot ? slot->texture : nullptr);
    glBindTexture(GL_TEXTURE_2D, t);
    glUniform1f(p.metallic, m.GetFloat("_Mettalic"));
    glUniform1f(p.gloss, m.HasFloat("_Gloss") ? m.GetFloat("_Gloss") : 0.3f);
    Color e = m.HasColor("_Emission") ? m.GetColor("_Emission") : Color::Black();
    float es = kind == ShaderKind::Emissive ? (m.HasFloat("_EmissionStrength") ? m.GetFloat("_EmissionStrength") : 1.0f) : 1.0f;
    // An emissive material without an emission colour glows in its main colour: main (1, 0.5, 0)
    // at strength 2 sends (2, 1, 0). Other kinds take _Emission unscaled, or black.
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
        if (kind == ShaderKind::CarLight) t = t * (m.HasFloat("_EmissionStrength") ? m.GetFloat("_EmissionStrength") : 2.0f);
        glUniform4f(p.tint, t.r, t.g, t.b, t.a);
    }
    if (kind == ShaderKind::FxGlow) {
        const Color t = m.HasColor("_Tint") ? m.GetColor("_Tint") : Color(1, 0.6f, 0.2f, 1);
        glUniform4f(p.tint, t.r, t.g, t.b, t.a);
        glUniform1f(p.rim, m.HasFloat("_Rim") ? m.GetFloat("_Rim") : 0.0f);
    }
}

// Picks how coarse a mesh may be drawn: 0 is the full mesh, n is g->coarse[n - 1]. Skinned items
// and meshes with few triangles stay at 0. The camera's matrices are used for the shadow pass too,
// so an item gets the same level in both and its shadow matches the shape on screen.
int GlDevice::CoarseLevel(const CameraFrame& f, const DrawItem& d) {
    if (d.skin) return 0;
    size_t indices = 0;
    for (const SubMesh& s : d.mesh->subMeshes) indices += s.indices.size();
    if (indices / 3 < kCoarseFromTriangles) return 0;
    const GMesh* g = MeshOf(d.mesh);
    if (g->coarse.empty()) return 0;
    // How far a corner may have moved, in pixels, at the box's nearest depth.
    const Mat4& m = d.model;
    float scale = 0;
    // The longest basis vector is the largest axis scale: for a scale of (1, 3, 2) it is 3, so the
    // estimate errs towards more detail.
    for (int c = 0; c < 3; ++c) scale = std::max(scale, std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]));
    const Vec3 centre = m.MultiplyPoint3x4(d.mesh->bounds.center);
    const Mat4& vp = f.viewProj;
    // The fourth row of the view-projection gives clip-space w, which under a perspective
    // projection is the distance along the view direction. Taking off the scaled bounding radius
    // leaves the nearest depth the mesh may reach. Orthographic size doesn't depend on distance,
    // hence 1.
    float depth = vp.At(3, 0) * centre.x + vp.At(3, 1) * centre.y + vp.At(3, 2) * centre.z + vp.At(3, 3);
    const bool perspective = f.proj.At(3, 3) == 0;
    if (perspective) depth -= d.mesh->bounds.extents.Magnitude() * scale;
    else depth = 1;
    // A mesh that reaches the near plane has no usable depth to divide by, so it keeps full
    // detail. Written as a negation, the test also catches a NaN depth.
    if (!(depth > f.nearZ || !perspective)) return 0;
    // Pixels per mesh unit there, against the pixels a cell may come to.
    const float perUnit = scale * std::fabs(f.proj.At(1, 1)) * 0.5f * std::max(f.pixelRect.w, 1.0f) / depth;
    // A higher lodBias lowers the allowance and so keeps finer levels longer; the floor stops a
    // zero bias from dividing by zero.
    const float allowed = kCoarsePixels / std::max(QualitySettings::lodBias(), 1e-3f);
    int level = 0;
    // There is no early exit: the last level that fits wins, so the list must run from fine to
    // coarse for that to be the coarsest.
    for (size_t k = 0; k < g->coarse.size(); ++k)
        if (g->coarse[k].cell * perUnit <= allowed) level = int(k) + 1;
    return level;
}

// Draws one item with the program in use, whose frame and material uniforms must already be set. A
// coarse level beyond the mesh's list falls back to the full mesh; a missing or empty sub-mesh
// draws nothing. A location of -1 marks a uniform the program doesn't have, and testing for it
// saves preparing the value.
void GlDevice::Draw(Prog& p, const DrawItem& d, int coarse) {
    GMesh* g = MeshOf(d.mesh);
    const auto& subs = coarse > 0 && size_t(coarse) <= g->coarse.size() ? g->coarse[size_t(coarse) - 1].subs : g->subs;
    if (size_t(d.subMesh) >= subs.size()) return;
    auto [offset, count] = subs[size_t(d.subMesh)];
    if (count == 0) return;
    glUniformMatrix4fv(p.model, 1, GL_FALSE, d.model.m);
    if (p.normalMat >= 0) {
        float nm[9];
        Mat3NormalOf(d.model, nm);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, nm);
    }
    if (p.receive >= 0) glUniform1f(p.receive, d.receiveShadows ? 1.0f : 0.0f);
    // Has to be reset, since an instanced batch with the same program leaves it at 1.
    if (p.instanced >= 0) glUniform1i(p.instanced, 0);
    if (d.skin && p.bones >= 0) {
        // Three rows of each 3x4 bone matrix (column-major Mat4: row r is m[r], m[4 + r], ...).
        size_t n = std::min<size_t>(d.skin->size(), kMaxBones);
        bonesRows_.resize(n * 12);
        for (size_t b = 0; b < n; ++b) {
            const float* m = (*d.skin)[b].m;
            float* r = bonesRows_.data() + b * 12;
            // The fourth row is dropped. Translation, at m[12], m[13] and m[14], lands at the end
            // of each row: r[3], r[7] and r[11].
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 4; ++col) r[row * 4 + col] = m[col * 4 + row];
        }
        if (n) glUniform4fv(p.bones, GLsizei(n * 3), bonesRows_.data());
        glUniform1i(p.skinWeights, d.skinWeights);
    }
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)offset);
}

// Draws one item at a time and keeps the order of the list, so the caller's sorting holds.
void GlDevice::DrawSurfaces(const CameraFrame& f, const std::vector<DrawItem>& items, Mode mode, Pick pick) {
    const Material* lastMat = nullptr;
    uint32_t lastVersion = 0;
    Prog* lastProg = nullptr;
    for (const DrawItem& d : items) {
        if (pick != Pick::All && d.material->shader()->lit != (pick == Pick::Lit)) continue;
        ShaderKind kind = d.material->shader()->kind;
        Mode m = mode;
        // Unlit, UI and overlay shaders never fill the G-buffer: they draw after lighting.
        Prog& p = SurfaceProgram(kind, m, d.skin != nullptr);
        if (!p.id) continue;
        if (&p != lastProg) {
            glUseProgram(p.id);
            SetFrameUniforms(p, f, mode == Mode::Shadow ? f.shadowViewProj : f.viewProj);
            lastProg = &p;
            // Material uniforms live in the program, so a new program needs them even if the
            // material is the same.
            lastMat = nullptr;
        }
        // Version() is compared too, so a material that changed but kept its address is sent
        // again.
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
    order_.clear();
    // Indexed like items, not like order_, so the levels stay right while order_ is sorted.
    coarse_.assign(items.size(), 0);
    for (uint32_t i = 0; i < uint32_t(items.size()); ++i) {
        const DrawItem& d = items[i];
        if (pick != Pick::All && d.material->shader()->lit != (pick == Pick::Lit)) continue;
        order_.push_back(i);
        coarse_[i] = uint8_t(CoarseLevel(f, d));
    }
    if (order_.empty()) return;
    auto byMesh = [&](uint32_t a, uint32_t b) {
        const DrawItem &x = items[a], &y = items[b];
        // std::less gives a total order over unrelated pointers, which plain < doesn't promise and
        // std::sort needs. The index comparison at the end makes the order of equal items
        // repeatable.
        if (x.mesh.get() != y.mesh.get()) return std::less<const Mesh*>()(x.mesh.get(), y.mesh.get());
        if (x.subMesh != y.subMesh) return x.subMesh < y.subMesh;
        if (coarse_[a] != coarse_[b]) return coarse_[a] < coarse_[b];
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
        // Only neighbours with the same material are sorted among themselves. Materials A A B A
        // make three runs, and the last A isn't joined to the first two.
        for (size_t j = 0; j < order_.size();) {
            size_t k = j + 1;
            while (k < order_.size() && items[order_[k]].material == items[order_[j]].material) ++k;
            if (k - j > 1) std::sort(order_.begin() + long(j), order_.begin() + long(k), byMesh);
            j = k;
        }
    }
    auto sameBatch = [&](uint32_t ia, uint32_t ib) {
        const DrawItem &a = items[ia], &b = items[ib];
        // Skinned draws carry bone matrices of their own: never one of a batch.
        if (a.skin || b.skin) return false;
        if (coarse_[ia] != coarse_[ib]) return false;
        if (a.mesh.get() != b.mesh.get() || a.subMesh != b.subMesh) return false;
        if (mode != Mode::Shadow && a.receiveShadows != b.receiveShadows) return false;
        // The shadow pass reads no material, but surface programs are kept per kind, so the kinds
        // still have to match.
        return mode == Mode::Shadow ? a.material->shader()->kind == b.material->shader()->kind : a.material == b.material;
    };

    Prog* lastProg = nullptr;
    const Material* lastMat = nullptr;
    inst_.clear();
    batches_.clear();
    size_t records = 0;
    for (size_t j = 0; j < order_.size();) {
        size_t k = j + 1;
        while (k < order_.size() && sameBatch(order_[j], order_[k])) ++k;
        batches_.push_back({uint32_t(j), uint32_t(k - j), records, coarse_[order_[j]]});
        for (size_t q = j; q < k; ++q) {
            const DrawItem& d = items[order_[q]];
            inst_.resize(inst_.size() + kInstanceFloats);
            // resize may move the storage, so the record's address is worked out after it.
            float* r = inst_.data() + records * kInstanceFloats;
            std::memcpy(r, d.model.m, 16 * sizeof(float));
            // Stays zero in the shadow pass, but the record keeps its layout: 16 floats of model
            // matrix, then these 9.
            float nm[9] = {};
            if (mode != Mode::Shadow) Mat3NormalOf(d.model, nm);
            std::memcpy(r + 16, nm, 9 * sizeof(float));
            ++records;
        }
        j = k;
    }
    DrawBatches(f, items, mode, lastProg, lastMat);
}

// Issues what DrawBatched prepared, so items, order_ and inst_ must not have changed since. Each
// batch stores its own first record, so one that is skipped doesn't shift the others.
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
        Prog& p = SurfaceProgram(kind, mode, d.skin != nullptr);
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
        GMesh* g = MeshOf(d.mesh);
        const auto& subs = b.coarse > 0 && size_t(b.coarse) <= g->coarse.size() ? g->coarse[size_t(b.coarse) - 1].subs : g->subs;
        if (size_t(d.subMesh) >= subs.size()) continue;
        auto [offset, count] = subs[size_t(d.subMesh)];
        if (count == 0) continue;
        // Skinned items come this way, as sameBatch refuses them, and Draw uploads their bones.
        if (b.count == 1) {  // nothing to share: the plain draw
            Draw(p, d, b.coarse);
            continue;
        }
        if (p.receive >= 0) glUniform1f(p.receive, d.receiveShadows ? 1.0f : 0.0f);
        glUniform1i(p.instanced, 1);
        // The mesh's vertex array reads this batch's records (and forgets them after the draw).
        glBindBuffer(GL_ARRAY_BUFFER, instBuf_);
        const GLsizei stride = GLsizei(kInstanceFloats * sizeof(float));
        const size_t at = b.base * kInstanceFloats * sizeof(float);
        // Attributes 0 to 3 are the model matrix columns at floats 0, 4, 8 and 12; 4 to 6 are the
        // normal matrix columns at 16, 19 and 22. The batch's start goes into the pointers because
        // glDrawElementsInstanced takes no first instance. Each pointer captures the buffer bound
        // to GL_ARRAY_BUFFER at the call, hence the bind above.
        for (GLuint a = 0; a < 7; ++a) {
            glEnableVertexAttribArray(kInstanceAttrib + a);
            size_t off = a < 4 ? a * 4 : 16 + (a - 4) * 3;
            glVertexAttribPointer(kInstanceAttrib + a, a < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(at + off * sizeof(float)));
        }
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, (void*)offset, GLsizei(b.count));
        for (GLuint a = 0; a < 7; ++a) glDisableVertexAttribArray(kInstanceAttrib + a);
    }
    inst_.clear();
    batches_.clear();
}

// Draws three vertices without a vertex buffer, so the program's vertex shader has to place them
// itself; the core profile still wants a vertex array bound. Target, viewport, depth and blend
// state are the caller's to set. Culling is put back as it was found.
void GlDevice::Fullscreen(Prog& p) {
    glUseProgram(p.id);
    glBindVertexArray(emptyVao_);
    // Another vertex array is bound now, so the last mesh no longer counts as current.
    lastMesh_ = nullptr;
    GLboolean cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (cull) glEnable(GL_CULL_FACE);
}

// With the depth test off, nothing already drawn hides the sky, and with writes off the depth
// buffer is left as it was. Both are switched on afterwards, whatever they were before.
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

// The batches share one upload and pick their vertices by first and count. Depth writes are off so
// that blended particles don't hide those drawn after them; the depth test stays as the caller set
// it.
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

// Sets the caller's matrix on each call without the pass stamp, so two calls in one pass may use
// different ones. Lines borrow the particles' vertex format and buffer; the upload replaces the
// contents, which draws already issued no longer need.
void GlDevice::DrawLines(const std::vector<LineSegment>& lines, const Mat4& viewProj) {
    if (lines.empty()) return;
    Prog& p = Program("lines", glsl::kLineVS, glsl::kLineFS);
    glUseProgram(p.id);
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

}  // namespace eng::gfx::gl
