/*
 * Turns the first mesh of a binary glTF file into one Mesh. tinygltf parses the file, the
 * accessors are decoded into flat arrays, each distinct set of vertices is appended once, and each
 * triangle primitive becomes a sub-mesh whose indices are shifted to where its vertices landed. An
 * optional attribute survives only if every vertex set supplied it; otherwise it is dropped, and
 * normals and tangents are then recomputed, in that order. Failures come back as null with a
 * reason.
 */
#include "platform/mesh/MeshFile.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace eng::MeshFile {

namespace {

// The elements of an accessor as floats (normalised integers scaled to 0..1), n components each.
bool ReadFloats(const tinygltf::Model& m, int index, int n, std::vector<float>& out, std::string& why) {
    // A missing attribute arrives as -1, so a primitive without positions is refused here.
    if (index < 0 || index >= int(m.accessors.size())) {
        why = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    if (tinygltf::GetNumComponentsInType(uint32_t(a.type)) != n) {
        why = "accessor " + std::to_string(index) + " has " +
              std::to_string(tinygltf::GetNumComponentsInType(uint32_t(a.type))) + " components, " +
              std::to_string(n) + " wanted";
        return false;
    }
    // glTF permits an accessor without a buffer view, standing for zeros; this reader refuses it.
    if (a.bufferView < 0 || a.bufferView >= int(m.bufferViews.size())) {
        why = "accessor " + std::to_string(index) + " has no buffer view";
        return false;
    }
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const tinygltf::Buffer& b = m.buffers[size_t(v.buffer)];
    const int compSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (compSize <= 0) {
        why = "accessor " + std::to_string(index) + " has an unknown component type";
        return false;
    }
    // A byteStride of 0 means tightly packed: three floats are 12 bytes apart.
    const size_t stride = v.byteStride ? v.byteStride : size_t(compSize * n);
    const size_t start = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride: 10 positions at stride 32
    // reach 32 * 9 + 12 = 300 bytes past start. Testing count first keeps count - 1 from wrapping
    // at 0.
    if (a.count > 0 && start + stride * (a.count - 1) + size_t(compSize * n) > b.data.size()) {
        why = "accessor " + std::to_string(index) + " reaches past its buffer";
        return false;
    }
    out.resize(a.count * size_t(n));
    for (size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < n; ++c) {
            const unsigned char* p = b.data.data() + start + stride * i + size_t(c * compSize);
            float f = 0;
            switch (a.componentType) {
                // Copied with memcpy because p need not be aligned for a float.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, p, 4); break;
                // A normalised 255 becomes 1.0; without the flag it stays 255.
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? p[0] / 255.0f : float(p[0]); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, p, 2);
                    f = a.normalized ? s / 65535.0f : float(s);
                    break;
                }
                // Floats, unsigned bytes and unsigned shorts are the types taken. out is already
                // resized here, so callers go by the return value and not by its size.
                default: why = "accessor " + std::to_string(index) + " has an unsupported component type"; return false;
            }
            out[i * size_t(n) + size_t(c)] = f;
        }
    return true;
}

// The caller makes sure index names an existing accessor; unlike ReadFloats, this does not test
// it. Indices of 1, 2 or 4 bytes are widened to 32 bits.
bool ReadIndices(const tinygltf::Model& m, int index, std::vector<uint32_t>& out, std::string& why) {
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    if (a.bufferView < 0 || a.bufferView >= int(m.bufferViews.size())) {
        why = "index accessor has no buffer view";
        return false;
    }
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const tinygltf::Buffer& b = m.buffers[size_t(v.buffer)];
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    const size_t stride = v.byteStride ? v.byteStride : size_t(size);
    const size_t start = v.byteOffset + a.byteOffset;
    // The unknown component type (size not positive) is tested first, before size enters the
    // arithmetic.
    if (size <= 0 || (a.count > 0 && start + stride * (a.count - 1) + size_t(size) > b.data.size())) {
        why = "index accessor reaches past its buffer";
        return false;
    }
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = b.data.data() + start + stride * i;
        if (size == 1) out[i] = p[0];
        else if (size == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            out[i] = s;
        } else std::memcpy(&out[i], p, 4);
    }
    return true;
}

}  // namespace

std::shared_ptr<Mesh> LoadGlb(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Mesh> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    // The parser's own message is preferred, with a general one when it gives none; warnings are
    // not passed on.
    if (!loader.LoadBinaryFromFile(&model, &err, &warn, path)) return fail(err.empty() ? "cannot read the file" : err);
    if (model.meshes.empty()) return fail("no mesh in the file");
    auto mesh = std::make_shared<Mesh>();
    // Each flag drops to false, and stays there, once any vertex set lacks a usable version of
    // that attribute.
    bool hasNormals = true, hasUv = true, hasColors = true, hasTangents = true;
    std::vector<std::pair<int, std::pair<uint32_t, size_t>>> read;  // POSITION accessor -> first vertex, count
    int sub = 0;
    for (const tinygltf::Primitive& prim : model.meshes[0].primitives) {
        // An unset mode (-1) counts as triangles, glTF's default. Skipped primitives use up no
        // sub-mesh number, so sub-mesh 1 need not be primitive 1.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
        auto attr = [&](const char* name) {
            auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        std::string why;
        // Primitives of one mesh usually share their vertices: read each set of attributes once.
        const int posAcc = attr("POSITION");
        uint32_t base = 0;
        size_t n = 0;
        // The POSITION accessor alone is the key, so a primitive that shares it also shares the
        // normals, tangents, uv and colours read with the first one.
        auto known = std::find_if(read.begin(), read.end(), [&](const auto& r) { return r.first == posAcc; });
        if (known != read.end()) {
            base = known->second.first;
            n = known->second.second;
        } else {
            std::vector<float> pos, nrm, uv, col, tan;
            if (!ReadFloats(model, posAcc, 3, pos, why)) return fail("POSITION: " + why);
            n = pos.size() / 3;
            // Taken before the vertices are appended, so it is the index of this set's first
            // vertex.
            base = uint32_t(mesh->vertices.size());
            read.push_back({posAcc, {base, n}});
            for (size_t i = 0; i < n; ++i) mesh->vertices.push_back({pos[i * 3], pos[i * 3 + 1], -pos[i * 3 + 2]});
            // An unusable optional attribute does not fail the load. It leaves its array short of
            // the vertices, which is why the whole array is cleared after the loop.
            if (attr("NORMAL") >= 0 && ReadFloats(model, attr("NORMAL"), 3, nrm, why) && nrm.size() == n * 3) {
                for (size_t i = 0; i < n; ++i) mesh->normals.push_back({nrm[i * 3], nrm[i * 3 + 1], -nrm[i * 3 + 2]});
            } else hasNormals = false;
            if (attr("TANGENT") >= 0 && ReadFloats(model, attr("TANGENT"), 4, tan, why) && tan.size() == n * 4) {
                // Mirroring z flips the handedness of the tangent frame as well.
                for (size_t i = 0; i < n; ++i)
                    mesh->tangents.push_back({tan[i * 4], tan[i * 4 + 1], -tan[i * 4 + 2], -tan[i * 4 + 3]});
            } else hasTangents = false;
            if (attr("TEXCOORD_0") >= 0 && ReadFloats(model, attr("TEXCOORD_0"), 2, uv, why) && uv.size() == n * 2) {
                for (size_t i = 0; i < n; ++i) mesh->uv.push_back({uv[i * 2], uv[i * 2 + 1]});
            } else hasUv = false;
            // Four components are wanted, so a colour accessor with three counts as missing.
            if (attr("COLOR_0") >= 0 && ReadFloats(model, attr("COLOR_0"), 4, col, why) && col.size() == n * 4) {
                for (size_t i = 0; i < n; ++i)
                    mesh->colors.push_back(Color32::From({col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]}));
            } else hasColors = false;
        }
        std::vector<uint32_t> idx;
        if (prim.indices >= 0) {
            if (prim.indices >= int(model.accessors.size())) return fail("index accessor does not exist");
            if (!ReadIndices(model, prim.indices, idx, why)) return fail(why);
        } else {
            // Without an index accessor the vertices form triangles in the order they are stored.
            for (uint32_t i = 0; i < uint32_t(n); ++i) idx.push_back(i);
        }
        for (uint32_t& i : idx) {
            // Checked against the primitive's own vertex count before the shift, so it cannot
            // reach into another set. With base 100 and n 50, index 7 becomes 107 and index 50 is
            // refused.
            if (i >= n) return fail("an index lies past the primitive's vertices");
            i += base;
        }
        // Drops an incomplete last triangle: 8 indices become 6.
        idx.resize(idx.size() / 3 * 3);
        // Exchanging two corners, (0, 1, 2) to (0, 2, 1), undoes the reversal of winding that
        // mirroring z caused.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
        mesh->SetTriangles(std::move(idx), sub++);
    }
    // Reached when every primitive had another mode, or there were none.
    if (sub == 0) return fail("the mesh has no triangles");
    const size_t n = mesh->vertices.size();
    // From here each array is either empty or one entry per vertex, the form Mesh::Validate
    // accepts.
    if (!hasNormals || mesh->normals.size() != n) mesh->normals.clear();
    if (!hasUv || mesh->uv.size() != n) mesh->uv.clear();
    if (!hasColors || mesh->colors.size() != n) mesh->colors.clear();
    if (!hasTangents || mesh->tangents.size() != n) mesh->tangents.clear();
    // Uses the reversed winding, so the triangles must be final by now; the tangents below then
    // build on these normals.
    if (mesh->normals.empty()) mesh->RecalculateNormals();
    if (mesh->tangents.empty()) mesh->RecalculateTangents();
    mesh->RecalculateBounds();
    // Comes last so that the versions stand for the finished arrays.
    mesh->MarkIndicesChanged();
    return mesh;
}

}  // namespace eng::MeshFile
