// The UI passes of the GL backend: draw lists streamed into one vertex array and drawn run by run
// with their material's surface program (the run's texture in place of the material's main
// texture), blended, never writing depth. Over a target the list's vertices are the target's
// pixels (an orthographic projection of the pixel rectangle); in a camera's view they are world
// positions, depth-tested against the scene unless the run's material turns the test off.
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

namespace {

// Screen-space canvases may turn their elements in depth; this keeps them all in the clip volume.
constexpr float kUiDepthRange = 100000.0f;

const Material& DefaultUiMaterial() {
    static const Material m(Shader::Find("UI"));
    return m;
}

bool DepthTested(const Material& m) { return !m.HasFloat("_ZTest") || m.GetFloat("_ZTest") != 0.0f; }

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
    glBindVertexArray(0);
}

void GlDevice::BindUiList(const UiDrawList& list) {
    lastMesh_ = nullptr;
    GLenum usage = GL_STREAM_DRAW;
    GLuint vao = uiVao_, vbo = uiVbo_;
    bool upload = true;
    if (list.stamp) {
        GUiList& g = uiLists_[&list];
        if (!g.vao) MakeUiArrays(g.vao, g.vbo, g.ibo);
        g.usedInFrame = frames_;
        upload = g.stamp != list.stamp;
        g.stamp = list.stamp;
        vao = g.vao;
        vbo = g.vbo;
        usage = GL_STATIC_DRAW;
    }
    glBindVertexArray(vao);
    if (!upload) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)), list.indices.data(), usage);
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
    BindUiList(list);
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
    const size_t vertexCount = list.vertices.size();
    for (const UiDrawCmd& c : list.cmds) {
        if (c.indexCount == 0 || size_t(c.firstIndex) + c.indexCount > list.indices.size() || vertexCount == 0) continue;
        const Material& m = c.material ? *c.material : DefaultUiMaterial();
        ShaderKind kind = m.shader()->kind;
        Prog& p = SurfaceProgram(kind, Mode::Forward);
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
        // Runs of one material mostly differ by their texture alone (the icons of a HUD): the
        // material's uniforms stay; its own texture comes back after a run that replaced it.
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
        if (inWorld && DepthTested(m)) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT, (void*)(size_t(c.firstIndex) * sizeof(uint32_t)));
    }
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
