// GPU resources of the GL backend: meshes, textures and render textures uploaded on first use and
// again when their version changes, the per-size camera buffers, and the sweep that frees what
// the engine no longer holds.
#include "platform/core/Log.h"
#include "platform/render/backend/gl/CoarseMesh.h"
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

// Bone indices and weights of a skinned mesh, in a buffer of their own (other meshes have none:
// the attributes stay off and read as zero).
void GlDevice::UploadSkin(GMesh& g, const Mesh& m) {
    // MeshOf calls this with the mesh's vertex array bound, because the attribute switches and
    // pointers set here are stored in that array.
    size_t n = m.vertices.size();
    // Weights that don't match the vertex count one to one, or a mesh without bind poses, count as
    // no skin. The vertex array remembers its enabled attributes, so a mesh that was skinned
    // before must have them switched off here. Its skin buffer stays for a later skinned version.
    if (m.boneWeights.size() != n || m.bindPoses.empty()) {
        if (g.skinVbo) {
            glDisableVertexAttribArray(kSkinAttrib);
            glDisableVertexAttribArray(kSkinAttrib + 1);
        }
        return;
    }
    // Scratch space that keeps its capacity between uploads. glBufferData copies out of it, so the
    // next mesh may overwrite it, but two threads may not run this at once.
    static std::vector<SkinVertex> sv;
    sv.resize(n);
    // Highest bone a vertex may name: with 20 bind poses, and kMaxBones no lower, last is 19 and
    // an index of 25 becomes 19. The empty test above keeps the subtraction from wrapping below
    // zero.
    const uint8_t last = uint8_t(std::min<size_t>(m.bindPoses.size(), kMaxBones) - 1);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) {
            const BoneWeight& b = m.boneWeights[i];
            sv[i].bones[k] = std::min(b.index[k], last);
            sv[i].weights[k] = b.weight[k];
        }
    if (!g.skinVbo) glGenBuffers(1, &g.skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(SkinVertex)), sv.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(kSkinAttrib);
    glVertexAttribIPointer(kSkinAttrib, 4, GL_UNSIGNED_BYTE, sizeof(SkinVertex), (void*)offsetof(SkinVertex, bones));
    glEnableVertexAttribArray(kSkinAttrib + 1);
    glVertexAttribPointer(kSkinAttrib + 1, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex), (void*)offsetof(SkinVertex, weights));
}

// Returns the GPU copy of a mesh, brought up to date. The pointer mp must not be null, as its
// versions are read. The early return binds nothing and counts on the vertex array still being
// bound from the previous call; the other path binds it. Vertices and indices have separate
// versions, so a mesh that only moves its vertices doesn't rebuild its index buffer.
GMesh* GlDevice::MeshOf(const std::shared_ptr<Mesh>& mp) {
    const Mesh* m = mp.get();
    // Runs of draws of one mesh (the common case) skip the look-up and the rebind.
    if (m == lastMesh_ && lastMeshG_ && lastMeshG_->version == m->Version() &&
        lastMeshG_->indexVersion == m->IndexVersion() && !lastMeshG_->ref.expired())
        return lastMeshG_;
    // The look-up adds an empty entry on first use. lastMeshG_ then points into the map, so it has
    // to be cleared before entries are erased, as Sweep does.
    GMesh& g = meshes_[m];
    lastMesh_ = m;
    lastMeshG_ = &g;
    if (g.vao && g.ref.expired()) {  // a new mesh at a freed one's address
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        if (g.skinVbo) glDeleteBuffers(1, &g.skinVbo);
        // Clearing the names sends the code into the creation branch below. They have to be
        // deleted first, since the entry is what holds them.
        g = GMesh{};
    }
    if (!g.vao) {
        g.ref = mp;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        // The vertex array has to be bound before the index buffer and the attribute pointers,
        // because it records both. Later calls then need just the one bind in the else branch.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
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
        // Normalised: a byte of 255 reaches the shader as 1.0.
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
            // Each list is tested per vertex, so a short one still serves the vertices it covers:
            // with 100 vertices and 60 normals, vertices 60 to 99 point up.
            Vec3 nn = i < m->normals.size() ? m->normals[i] : Vec3(0, 1, 0);
            v.normal[0] = nn.x, v.normal[1] = nn.y, v.normal[2] = nn.z;
            Vec4 t = i < m->tangents.size() ? m->tangents[i] : Vec4(1, 0, 0, 1);
            v.tangent[0] = t.x, v.tangent[1] = t.y, v.tangent[2] = t.z, v.tangent[3] = t.w;
            Vec2 uv = i < m->uv.size() ? m->uv[i] : Vec2();
            v.uv[0] = uv.x, v.uv[1] = uv.y;
            // White leaves the base colour as it is where the surface shader multiplies by the
            // vertex colour.
            Color32 c = i < m->colors.size() ? m->colors[i] : Color32{255, 255, 255, 255};
            v.color[0] = c.r, v.color[1] = c.g, v.color[2] = c.b, v.color[3] = c.a;
        }
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        GLsizeiptr bytes = GLsizeiptr(n * sizeof(Vertex));
        // The size is asked of the buffer bound just above. A mesh of 1,000 vertices sent again
        // with 1,000 is overwritten in place; sent with 1,200 it gets new storage, now marked
        // dynamic.
        GLint have = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &have);
        // A mesh changed more than once is dynamic: keep its buffer and overwrite it.
        if (have == bytes && g.uploads > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vs.data());
        else glBufferData(GL_ARRAY_BUFFER, bytes, vs.data(), g.uploads > 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        ++g.uploads;
        g.version = m->Version();
        // Bone weights go up with the vertices and at no other time, so a change to them has to
        // move Version() too.
        UploadSkin(g, *m);
    }
    if (g.indexVersion != m->IndexVersion()) {
        // One index buffer holds the full submeshes one after another and then those of each
        // coarse level; a sub is a byte offset and an index count into it.
        std::vector<uint32_t> all;
        g.subs.clear();
        for (const SubMesh& s : m->subMeshes) {
            // The offset is taken before the indices are appended. A first submesh of 302 indices
            // gets offset 0 and draws 300, whole triangles only, but all 302 are stored, so the
            // second starts at byte 1208.
            g.subs.push_back({all.size() * sizeof(uint32_t), GLsizei(s.indices.size() / 3 * 3)});
            // An index past the vertices falls back to vertex 0, which keeps the GPU from fetching
            // beyond the vertex buffer.
            for (uint32_t i : s.indices) all.push_back(i < m->vertices.size() ? i : 0);
        }
        // A dense mesh that is not skinned gets its coarse versions too, those that save enough.
        g.coarse.clear();
        if (all.size() / 3 >= kCoarseFromTriangles && m->boneWeights.empty()) {
            std::vector<const std::vector<uint32_t>*> lists;
            for (const SubMesh& s : m->subMeshes) lists.push_back(&s.indices);
            // Triangle count of the last level kept, starting from the full mesh.
            size_t finer = all.size() / 3;
            for (int cells : kCoarseCells) {
                CoarseMesh c = MakeCoarse(m->vertices, m->normals, lists, cells);
                // Written as a negation so that a NaN cell is refused along with zero. Each level
                // is measured against the last one kept: if kCoarseAtMost were 0.5, a mesh of
                // 10,000 triangles would skip a level of 6,000, keep one of 3,000, and then ask
                // for 1,500 or fewer.
                if (!(c.cell > 0) || float(c.triangles) > kCoarseAtMost * float(finer)) continue;
                finer = c.triangles;
                GMesh::Coarse& level = g.coarse.emplace_back();
                level.cell = c.cell;
                // Coarse levels draw from the same vertex buffer, and their indices are appended
                // unclamped, so MakeCoarse has to return indices of this mesh's own vertices.
                for (const std::vector<uint32_t>& l : c.subMeshes) {
                    level.subs.push_back({all.size() * sizeof(uint32_t), GLsizei(l.size())});
                    all.insert(all.end(), l.begin(), l.end());
                }
            }
        }
        // The index buffer binding belongs to the vertex array, which both branches above have
        // bound, so this fills g.ibo.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(uint32_t)), all.data(), GL_STATIC_DRAW);
        g.indexVersion = m->IndexVersion();
    }
    return &g;
}

// Null and unknown kinds of texture give white_, so there is a name to bind in each case. An
// up-to-date render texture is returned without being bound, so callers should bind the result
// themselves; a Texture2D replaces whatever the active unit had bound.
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
    if (g.tex && g.ref.expired()) {
        glDeleteTextures(1, &g.tex);
        g = GTex{};
    }
    if (!g.tex) {
        g.ref = tp;
        glGenTextures(1, &g.tex);
    }
    glBindTexture(GL_TEXTURE_2D, g.tex);
    if (g.version != t2->Version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Reads width x height x 4 bytes, so a 256 x 128 texture needs 131,072 bytes of pixels.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t2->pixels().data());
        // Filter and wrap modes are applied together with the pixels, when Version() has changed.
        bool mips = t2->filterMode != FilterMode::Point;
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        GLint mag = t2->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        // The two mipmap filters need the chain generated above, or the texture would be
        // incomplete. Point has no chain and so takes a filter that reads the base level alone.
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

// A changed version rebuilds the whole target, since size, format and depth may all differ; its
// former picture is lost and it starts out cleared.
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
        // TextureOf can get here while another target is being drawn, so the bound framebuffer is
        // remembered and put back at the end. The texture binding is not.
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
        // A positive depth gets a 24-bit depth texture, whatever the number asked for; with zero
        // or less, g.depth stays unset.
        if (rp->depth() > 0) {
            glGenTextures(1, &g.depth);
            glBindTexture(GL_TEXTURE_2D, g.depth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, g.w, g.h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.depth, 0);
        }
        // New storage has undefined contents, so sampling the target before its first draw would
        // show garbage without this clear. The clear colour and clear depth stay set afterwards.
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prev));
    }
    return &g;
}

// Allocates a single level with undefined contents, so filter must be one that needs no mipmaps.
// The texture stays bound and belongs to the caller.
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

// Attaches the colours in list order, so the first is shader output location 0. The list may hold
// four at most, the size of bufs, and a depth of 0 means no depth attachment. The new framebuffer
// stays bound. An incomplete one is logged, yet its name is still returned.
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

// Finds or builds the targets for a size and format. The deferred flag is not part of the key: an
// entry made for forward drawing gains its G-buffer on the first deferred request. A later call
// may drop or move the entry, so don't keep the reference. Building leaves a framebuffer of the
// entry bound, so bind the wanted one afterwards.
CamBuf& GlDevice::BuffersFor(int w, int h, bool hdr, bool deferred) {
    CamBuf* b = nullptr;
    for (CamBuf& c : bufs_)
        if (c.w == w && c.h == h && c.hdr == hdr) b = &c;
    if (!b) {
        // Keep a few sizes; drop the oldest beyond that.
        if (bufs_.size() >= 6) {
            // Oldest by creation, not by last use: a look-up doesn't reorder the list, so with six
            // entries held, a seventh size frees the first one made.
            CamBuf& o = bufs_.front();
            glDeleteTextures(2, o.color);
            glDeleteTextures(1, &o.depth);
            glDeleteFramebuffers(2, o.fboCD);
            glDeleteFramebuffers(2, o.fboC);
            // gbFbo stands for the whole deferred set, which is built together below.
            if (o.gbFbo) {
                glDeleteTextures(4, o.gb);
                glDeleteFramebuffers(1, &o.gbFbo);
                glDeleteTextures(1, &o.lightDepth);
                glDeleteFramebuffers(2, o.fboLight);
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
        // Two colour textures of one format let a pass read one while writing the other; GL leaves
        // sampling the texture being drawn into undefined.
        for (int i = 0; i < 2; ++i) b->color[i] = MakeTex(w, h, ifmt, GL_RGBA, type, GL_LINEAR);
        b->depth = MakeTex(w, h, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST);
        for (int i = 0; i < 2; ++i) {
            // fboCD has depth for drawing geometry. fboC leaves it out, so a pass writing there
            // can sample the depth texture.
            b->fboCD[i] = MakeFbo({b->color[i]}, b->depth);
            b->fboC[i] = MakeFbo({b->color[i]}, 0);
        }
    }
    if (deferred && !b->gbFbo) {
        b->gb[0] = MakeTex(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        b->gb[1] = MakeTex(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        // Ten bits per axis for the normal. The two alpha bits are enough for the receive-shadow
        // flag, which the lighting shader compares with 0.5.
        b->gb[2] = MakeTex(w, h, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        // Half floats let emission exceed 1.
        b->gb[3] = MakeTex(w, h, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_NEAREST);
        b->gbFbo = MakeFbo({b->gb[0], b->gb[1], b->gb[2], b->gb[3]}, b->depth);
        // The lighting shaders sample b->depth, so it can't be attached while they run. This
        // second texture takes its place as the attachment and holds nothing until it is written.
        b->lightDepth = MakeTex(w, h, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST);
        for (int i = 0; i < 2; ++i) b->fboLight[i] = MakeFbo({b->color[i]}, b->lightDepth);
    }
    // Each call starts again at colour 0, so call this at the start of a camera's work, not
    // between its passes.
    b->cur = 0;
    return *b;
}

// Frees entries whose owner is gone, and needs the GL context current. The loops leave the camera
// buffers alone; BuffersFor limits those by count.
void GlDevice::Sweep() {
    // The remembered entry may be among those erased below. Clearing it also makes the next MeshOf
    // bind its vertex array again.
    lastMesh_ = nullptr;
    lastMeshG_ = nullptr;
    SweepUiLists(false);
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.ref.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            if (it->second.skinVbo) glDeleteBuffers(1, &it->second.skinVbo);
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

// Copies a drawn render texture back to memory, or returns false when it has no live GPU copy or
// nothing was drawn to it. Rows come bottom first, as GL reads them. Half-float values are clamped
// on the way to bytes, so 2.5 becomes 255. The read waits for the GPU to finish drawing.
bool GlDevice::ReadTexture(const RenderTexture& rt, std::vector<Color32>& px) {
    auto it = rts_.find(&rt);
    if (it == rts_.end() || it->second.ref.expired() || !it->second.drawn) return false;
    GRT& g = it->second;
    // Takes the size of the GPU copy, which is what gets read, and widens before multiplying so
    // that large sizes don't overflow int.
    px.resize(size_t(g.w) * g.h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g.w, g.h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace eng::gfx::gl
