// The UI passes of the GL backend: draw lists kept on the GPU while they stay the same (streamed
// otherwise) and drawn blended, never writing depth. Runs of the "UI" shader are drawn by a
// program of the pass's own that samples several textures in one draw (an icon sheet and a font
// atlas side by side are one draw); runs of other shaders with their material's surface program,
// the run's texture in place of the material's main texture. Over a target the list's vertices
// are the target's pixels (an orthographic projection of the pixel rectangle); in a camera's view
// they are world positions, depth-tested against the scene unless the run's material turns the
// test off.
#include "platform/render/backend/gl/GlDevice.h"

#include <string>
#include <vector>

namespace eng::gfx::gl {

namespace {

// Screen-space canvases may turn their elements in depth; this keeps them all in the clip volume.
constexpr float kUiDepthRange = 100000.0f;
// Runs of the "UI" shader are drawn by a program of its own that samples up to kUiUnits textures
// in one draw, each vertex naming its texture's slot. The textures sit on units of their own (the
// scene's passes use units 0 to 7), so what a HUD shows stays bound from frame to frame.
constexpr int kUiUnits = 8;
constexpr GLuint kFirstUiUnit = 8;
constexpr GLuint kSlotAttrib = 14;
constexpr uint8_t kNoSlot = 0xff;

const Material& DefaultUiMaterial() {
    static const Material m(Shader::Find("UI"));
    return m;
}

bool DepthTested(const Material& m) { return !m.HasFloat("_ZTest") || m.GetFloat("_ZTest") != 0.0f; }

// _Main x texture x vertex colour, plus the material's emission; the same arithmetic as the
// surface program's for the "UI" shader, so a run looks the same whichever draws it. The slot
// rides in the uv's third component: the three corners of a triangle share it, so it comes out
// of the interpolation as it went in, and the driver sets up one attribute fewer per triangle
// (a software driver's cost per triangle grows with them).
const std::string kUiVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 aColor;
layout(location = 14) in float aSlot;
uniform mat4 uViewProj;
uniform vec4 uMainST;
out vec3 vUVSlot;
out vec4 vColor;
void main() {
    vUVSlot = vec3(aUV * uMainST.xy + uMainST.zw, aSlot);
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const std::string& UiFS(int textures) {
    static std::string fs[kUiUnits];
    std::string& s = fs[textures - 1];
    if (s.empty()) {
        s = "in vec3 vUVSlot;\nin vec4 vColor;\nuniform vec4 uColor;\nuniform vec3 uEmission;\n"
            "uniform sampler2D uMainTex[" + std::to_string(textures) + "];\nout vec4 o0;\nvoid main() {\n"
            "    int slot = int(vUVSlot.z + 0.5);\n    vec4 tex;\n";
        for (int i = 0; i < textures; ++i) {
            std::string n = std::to_string(i);
            if (i + 1 == textures) s += "    " + std::string(i ? "else " : "") + "tex = texture(uMainTex[" + n + "], vUVSlot.xy);\n";
            else s += "    " + std::string(i ? "else " : "") + "if (slot == " + n + ") tex = texture(uMainTex[" + n + "], vUVSlot.xy);\n";
        }
        s += "    vec4 base = uColor * tex;\n    base *= vColor;\n    o0 = vec4(base.rgb + uEmission, base.a);\n}\n";
    }
    return s;
}

const std::string& UiKey(int textures) {
    static std::string keys[kUiUnits];
    std::string& k = keys[textures - 1];
    if (k.empty()) k = "ui/" + std::to_string(textures);
    return k;
}

// Runs drawn with one set of textures bound: each run's slot is the index of its picture's
// source (its own texture, or with none its material's main texture) among the batch's.
struct UiBatch {
    size_t first = 0, end = 0;      // runs
    int sources = 0;
    size_t sourceRun[kUiUnits] = {};  // a run that names each source
};

// A list of up to 65,536 vertices goes to the driver with 16-bit indices (half the bytes the
// driver reads per triangle).
bool ShortIndices(const UiDrawList& list) { return list.vertices.size() <= 0x10000; }

bool ValidRun(const UiDrawList& list, const UiDrawCmd& c) {
    return c.indexCount != 0 && size_t(c.firstIndex) + c.indexCount <= list.indices.size() && !list.vertices.empty();
}

// Splits the runs into batches in drawing order. With `alone` every run is a batch of its own
// (every slot 0). The plan depends only on the runs' textures and materials as objects, which are
// part of what a list's stamp stands for, so the slots uploaded with a kept list stay right.
void PlanUiBatches(const UiDrawList& list, bool alone, std::vector<UiBatch>& batches, std::vector<uint8_t>& slots) {
    batches.clear();
    slots.assign(list.cmds.size(), 0);
    const void* keys[kUiUnits];
    for (size_t i = 0; i < list.cmds.size(); ++i) {
        const UiDrawCmd& c = list.cmds[i];
        const void* key = c.texture ? static_cast<const void*>(c.texture.get())
                                    : static_cast<const void*>(c.material ? c.material.get() : &DefaultUiMaterial());
        UiBatch* b = batches.empty() ? nullptr : &batches.back();
        int slot = -1;
        if (b && !alone)
            for (int s = 0; s < b->sources; ++s)
                if (keys[s] == key) slot = s;
        if (slot < 0 && (!b || alone || b->sources == kUiUnits)) {
            batches.push_back(UiBatch{i, i, 0, {}});
            b = &batches.back();
        }
        if (slot < 0) {
            slot = b->sources++;
            keys[slot] = key;
            b->sourceRun[slot] = i;
        }
        slots[i] = uint8_t(slot);
        b->end = i + 1;
    }
}

// Each vertex's slot, from the runs that use it; false when a vertex is used by runs of
// different slots (then every run has to be drawn alone).
bool VertexSlots(const UiDrawList& list, const std::vector<uint8_t>& runSlots, std::vector<uint8_t>& out) {
    out.assign(list.vertices.size(), kNoSlot);
    for (size_t i = 0; i < list.cmds.size(); ++i) {
        const UiDrawCmd& c = list.cmds[i];
        if (!ValidRun(list, c)) continue;
        for (uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k) {
            uint32_t v = list.indices[k];
            if (v >= out.size()) continue;
            if (out[v] == kNoSlot) out[v] = runSlots[i];
            else if (out[v] != runSlots[i]) return false;
        }
    }
    for (uint8_t& s : out)
        if (s == kNoSlot) s = 0;
    return true;
}

}  // namespace

void GlDevice::MakeUiArrays(GLuint& vao, GLuint& vbo, GLuint& ibo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, pos));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, uv));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), (void*)offsetof(UiVertex, color));
    // The slots follow the vertices in the same buffer (pointed at on upload).
    glEnableVertexAttribArray(kSlotAttrib);
    glBindVertexArray(0);
}

bool GlDevice::BindUiList(const UiDrawList& list) {
    lastMesh_ = nullptr;
    GLenum usage = GL_STREAM_DRAW;
    GLuint vao = uiVao_, vbo = uiVbo_;
    GUiList* kept = nullptr;
    if (list.stamp) {
        kept = &uiLists_[&list];
        if (!kept->vao) MakeUiArrays(kept->vao, kept->vbo, kept->ibo);
        kept->usedInFrame = frames_;
        vao = kept->vao;
        vbo = kept->vbo;
        usage = GL_STATIC_DRAW;
    }
    glBindVertexArray(vao);
    if (kept && kept->stamp == list.stamp) return kept->runsAlone;
    std::vector<UiBatch> batches;
    std::vector<uint8_t> runSlots, vertexSlots;
    PlanUiBatches(list, false, batches, runSlots);
    bool alone = !VertexSlots(list, runSlots, vertexSlots);
    if (alone) vertexSlots.assign(list.vertices.size(), 0);
    if (kept) {
        kept->stamp = list.stamp;
        kept->runsAlone = alone;
    }
    const size_t n = list.vertices.size(), bytes = n * sizeof(UiVertex);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes + n), nullptr, usage);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.vertices.data());
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(bytes), GLsizeiptr(n), vertexSlots.data());
    glVertexAttribPointer(kSlotAttrib, 1, GL_UNSIGNED_BYTE, GL_FALSE, 1, (void*)bytes);
    if (ShortIndices(list)) {
        std::vector<uint16_t> shorts(list.indices.begin(), list.indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shorts.size() * sizeof(uint16_t)), shorts.data(), usage);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)), list.indices.data(), usage);
    }
    return alone;
}

void GlDevice::SweepUiLists(bool all) {
    // A list not drawn in the last few frames gives its buffers back (its canvas went, or draws
    // nothing now); drawn again, it is uploaded again.
    for (auto it = uiLists_.begin(); it != uiLists_.end();) {
        if (all || it->second.usedInFrame + 3 < frames_) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = uiLists_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlDevice::DrawUiList(const UiDrawList& list, const CameraFrame& f, const Mat4& viewProj, bool inWorld) {
    if (list.Empty()) return;
    const bool alone = BindUiList(list);
    const bool shortIndices = ShortIndices(list);
    std::vector<UiBatch> batches;
    std::vector<uint8_t> slots;
    PlanUiBatches(list, alone, batches, slots);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Mat4 identity = Mat4::Identity();
    Prog* last = nullptr;
    const Material* lastMat = nullptr;
    uint32_t lastVersion = 0;
    bool replaced = false;
    bool renderTextureBound[kUiUnits] = {};
    const GLint units[kUiUnits] = {kFirstUiUnit,     kFirstUiUnit + 1, kFirstUiUnit + 2, kFirstUiUnit + 3,
                                   kFirstUiUnit + 4, kFirstUiUnit + 5, kFirstUiUnit + 6, kFirstUiUnit + 7};
    auto draw = [&](const Material& m, uint32_t first, uint32_t count) {
        if (inWorld && DepthTested(m)) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        if (shortIndices) glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT, (void*)(size_t(first) * sizeof(uint16_t)));
        else glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, (void*)(size_t(first) * sizeof(uint32_t)));
    };
    for (const UiBatch& b : batches) {
        bool sourcesBound = false;
        for (size_t i = b.first; i < b.end;) {
            const UiDrawCmd& c = list.cmds[i];
            if (!ValidRun(list, c)) {
                ++i;
                continue;
            }
            const Material& m = c.material ? *c.material : DefaultUiMaterial();
            ShaderKind kind = m.shader()->kind;
            if (kind != ShaderKind::UI) {
                // Another shader: its surface program, the run's texture in place of the
                // material's main texture.
                Prog& p = SurfaceProgram(kind, Mode::Forward);
                ++i;
                if (!p.id) continue;
                if (&p != last) {
                    glUseProgram(p.id);
                    SetFrameUniforms(p, f, viewProj);
                    glUniformMatrix4fv(p.model, 1, GL_FALSE, identity.m);
                    if (p.normalMat >= 0) glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, identity3);
                    if (p.receive >= 0) glUniform1f(p.receive, 0.0f);
                    if (p.instanced >= 0) glUniform1i(p.instanced, 0);
                    last = &p;
                    lastMat = nullptr;
                }
                // Runs of one material mostly differ by their texture alone: the material's
                // uniforms stay; its own texture comes back after a run that replaced it.
                if (&m != lastMat || m.Version() != lastVersion || (replaced && !c.texture)) {
                    SetMaterial(p, m, kind);
                    lastMat = &m;
                    lastVersion = m.Version();
                }
                replaced = c.texture != nullptr;
                if (replaced) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, TextureOf(c.texture));
                }
                draw(m, c.firstIndex, c.indexCount);
                continue;
            }
            Prog& p = Program(UiKey(b.sources), kUiVS, UiFS(b.sources));
            if (!p.id) {
                ++i;
                continue;
            }
            if (!sourcesBound) {
                // Bound again each batch (the same texture again costs nothing), so a texture
                // deleted or replaced since the last frame cannot be left on a unit.
                for (int s = 0; s < b.sources; ++s) {
                    const UiDrawCmd& src = list.cmds[b.sourceRun[s]];
                    glActiveTexture(GL_TEXTURE0 + kFirstUiUnit + GLuint(s));
                    GLuint t;
                    if (src.texture) {
                        t = TextureOf(src.texture);
                        renderTextureBound[s] = dynamic_cast<const RenderTexture*>(src.texture.get()) != nullptr;
                    } else {
                        const Material& sm = src.material ? *src.material : DefaultUiMaterial();
                        const TextureSlot* slot = sm.Slot("_MainTex");
                        t = TextureOf(slot ? slot->texture : nullptr);
                        renderTextureBound[s] = slot && dynamic_cast<const RenderTexture*>(slot->texture.get());
                    }
                    glBindTexture(GL_TEXTURE_2D, t);
                }
                glActiveTexture(GL_TEXTURE0);
                sourcesBound = true;
            }
            if (&p != last) {
                glUseProgram(p.id);
                glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
                glUniform1iv(p.mainTex, b.sources, units);
                last = &p;
                lastMat = nullptr;
            }
            if (&m != lastMat || m.Version() != lastVersion) {
                Color col = m.GetColor("_Main");
                glUniform4f(p.color, col.r, col.g, col.b, col.a);
                const TextureSlot* slot = m.Slot("_MainTex");
                Vec2 sc = slot ? slot->scale : Vec2(1, 1), of = slot ? slot->offset : Vec2(0, 0);
                glUniform4f(p.mainST, sc.x, sc.y, of.x, of.y);
                Color e = m.HasColor("_Emission") ? m.GetColor("_Emission") : Color::Black();
                glUniform3f(p.emission, e.r, e.g, e.b);
                lastMat = &m;
                lastVersion = m.Version();
            }
            // The batch's following runs of the same material that go on in the index buffer
            // are one draw.
            uint32_t first = c.firstIndex, count = c.indexCount;
            size_t j = i + 1;
            while (j < b.end && list.cmds[j].material == c.material && ValidRun(list, list.cmds[j]) &&
                   list.cmds[j].firstIndex == first + count) {
                count += list.cmds[j].indexCount;
                ++j;
            }
            draw(m, first, count);
            i = j;
        }
    }
    // A render texture stays on no unit of ours: the next camera drawing into it would read what
    // it writes were a program of ours bound meanwhile.
    for (int s = 0; s < kUiUnits; ++s)
        if (renderTextureBound[s]) {
            glActiveTexture(GL_TEXTURE0 + kFirstUiUnit + GLuint(s));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void GlDevice::DrawUi(const UiOverlay& o) {
    if (!o.list || o.list->Empty()) return;
    GLuint fbo = screenFbo_;
    if (o.target) {
        GRT* g = RenderTextureOf(o.target);
        if (!g) return;
        g->drawn = true;
        fbo = g->fbo;
    } else {
        ClearScreenIfPending();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const Vec4& r = o.pixelRect;
    glViewport(int(r.x), int(r.y), std::max(int(r.z), 1), std::max(int(r.w), 1));
    // A fresh pass: the overlay's own frame uniforms.
    ++pass_;
    Mat4 proj = Mat4::Ortho(r.x, r.x + std::max(r.z, 1.0f), r.y, r.y + std::max(r.w, 1.0f), -kUiDepthRange, kUiDepthRange);
    DrawUiList(*o.list, uiFrame_, proj, false);
}

}  // namespace eng::gfx::gl
