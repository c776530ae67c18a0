/*
 * Keeps the data derived from a mesh's arrays in step with them: bounds, normals and tangents are
 * computed from the vertices and triangles, bone weights are put in order, and a check reports the
 * first inconsistency it meets. Tangents are made orthogonal to the stored normals, so normals
 * come first when both are rebuilt. Renderers notice changes through version numbers drawn from
 * one shared counter; rebuilding normals or tangents or replacing indices draws new ones, while
 * recomputing bounds or normalising bone weights does not.
 */
#include "platform/mesh/Mesh.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace eng {
namespace {

// Shared by every mesh and thread. Relaxed order is enough because only the uniqueness of the
// number matters; it does not make one thread's mesh data visible to another.
std::atomic<uint32_t> g_lastVersion{0};

// Next value of the process-wide version counter; never 0, so a renderer that starts at 0
// always uploads.
uint32_t NextVersion() {
    // fetch_add returns the old value, so adding 1 gives the value this call stored: the first
    // caller gets 1. After 0xFFFFFFFF the sum wraps to 0 and the loop draws again, giving 1.
    uint32_t v = g_lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
    while (v == 0) v = g_lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
    return v;
}

// Calls f(i0, i1, i2) for every triangle of every sub-mesh whose indices are all below count.
template <class F>
void ForEachTriangle(const std::vector<SubMesh>& subMeshes, size_t count, F&& f) {
    for (const SubMesh& sm : subMeshes) {
        const std::vector<uint32_t>& idx = sm.indices;
        // The test t + 2 < size drops an incomplete triangle at the end and cannot underflow on an
        // empty list: 7 indices give triangles at 0 and 3 only.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
            if (a < count && b < count && c < count) f(a, b, c);
        }
    }
}

// A unit vector perpendicular to n (n unit length or zero).
Vec3 AnyPerpendicular(Vec3 n) {
    // A zero normal has no perpendicular to compute, so the x axis stands in.
    if (n.SqrMagnitude() < kEpsilon) return Vec3::Right();
    // Cross with the axis least aligned with n.
    const Vec3 axis = std::fabs(n.x) < 0.9f ? Vec3::Right() : Vec3::Up();
    return Vec3::Cross(axis, n).Normalized();
}

}  // namespace

// Both versions start non-zero and differ from each other.
Mesh::Mesh() : version_(NextVersion()), indexVersion_(NextVersion()) {}

const std::vector<uint32_t>& Mesh::Triangles(int sub) const {
    // Static because the function returns a reference, which has to outlive the call.
    static const std::vector<uint32_t> kNone;
    if (sub < 0 || sub >= SubMeshCount()) return kNone;
    return subMeshes[static_cast<size_t>(sub)].indices;
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int sub) {
    if (sub < 0) return;
    // Existing sub-meshes are kept, but the resize can move them, so references obtained from
    // Triangles() may dangle afterwards. With no sub-meshes, sub = 2 creates three, 0 and 1 of
    // them empty.
    if (sub >= SubMeshCount()) subMeshes.resize(static_cast<size_t>(sub) + 1);
    subMeshes[static_cast<size_t>(sub)].indices = std::move(indices);
    MarkIndicesChanged();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
    } else {
        // Seeded with the first vertex, not zero, so that a mesh away from the origin does not get
        // a box stretched to include it.
        Vec3 mn = vertices[0], mx = vertices[0];
        for (const Vec3& v : vertices) {
            mn = Vec3::Min(mn, v);
            mx = Vec3::Max(mx, v);
        }
        bounds.SetMinMax(mn, mx);
    }
    // Runs after bounds is assigned, so the hook reads the new box; an emptied mesh reports its
    // change too.
    if (boundsWatched_.on && boundsHook_) boundsHook_(this);
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> sum(vertices.size());
    ForEachTriangle(subMeshes, vertices.size(), [&](uint32_t a, uint32_t b, uint32_t c) {
        // Unnormalised: its length is twice the triangle's area, which gives the weighting.
        const Vec3 n = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    });
    // Rescaled before normalising: Normalized() gives zero below 1e-5, which the face sums of a
    // small mesh (millimetre triangles) would fall under.
    for (Vec3& n : sum) {
        // Dividing by the largest component brings the length between 1 and about 1.73 without
        // turning the vector: (0, 2e-6, 0) becomes (0, 1, 0).
        const float m = std::fmax(std::fabs(n.x), std::fmax(std::fabs(n.y), std::fabs(n.z)));
        n = m > 0.0f ? (n / m).Normalized() : Vec3();
    }
    normals = std::move(sum);
    MarkChanged();
}

void Mesh::RecalculateTangents() {
    const size_t count = vertices.size();
    if (uv.size() != count) {
        tangents.assign(count, Vec4(1, 0, 0, 1));
        MarkChanged();
        return;
    }
    // The bitangent sum is never stored; it only decides the sign in w.
    std::vector<Vec3> tan(count), bitan(count);
    ForEachTriangle(subMeshes, count, [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vec3 e1 = vertices[b] - vertices[a];
        const Vec3 e2 = vertices[c] - vertices[a];
        const float du1 = uv[b].x - uv[a].x, dv1 = uv[b].y - uv[a].y;
        const float du2 = uv[c].x - uv[a].x, dv2 = uv[c].y - uv[a].y;
        // Twice the signed area of the triangle in uv space; negative where the texture is
        // mirrored.
        const float det = du1 * dv2 - du2 * dv1;
        if (!(std::fabs(det) > 1e-12f)) return;  // no uv area: no direction to take
        const float r = 1.0f / det;
        // Solves e1 = t * du1 + bt * dv1 and e2 = t * du2 + bt * dv2, so t is the change of
        // position per unit of u. With e1 = (2, 0, 0), du1 = 0.5, dv1 = 0, du2 = 0 and dv2 = 1,
        // det is 0.5, r is 2 and t is (4, 0, 0).
        const Vec3 t = (e1 * dv2 - e2 * dv1) * r;
        const Vec3 bt = (e2 * du1 - e1 * du2) * r;
        for (uint32_t i : {a, b, c}) {
            tan[i] += t;
            bitan[i] += bt;
        }
    });
    const bool haveNormals = normals.size() == count;
    tangents.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // A zero normal turns the projection below into a no-op and leaves w at 1, so the same
        // code serves meshes without normals.
        const Vec3 n = haveNormals ? normals[i].Normalized() : Vec3();
        Vec3 t = tan[i] - n * Vec3::Dot(n, tan[i]);
        const float m = std::fmax(std::fabs(t.x), std::fmax(std::fabs(t.y), std::fabs(t.z)));
        t = m > 0.0f ? (t / m).Normalized() : Vec3();
        // By now t has length 1 or 0, so 0.5 just tells the two apart.
        if (t.SqrMagnitude() < 0.5f) t = AnyPerpendicular(n);  // no usable uv direction
        const float w = Vec3::Dot(Vec3::Cross(n, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = Vec4(t.x, t.y, t.z, w);
    }
    MarkChanged();
}

void Mesh::MarkChanged() { version_ = NextVersion(); }

void Mesh::MarkIndicesChanged() {
    indexVersion_ = NextVersion();
    version_ = NextVersion();
}

std::shared_ptr<Mesh> Mesh::Copy() const {
    auto copy = std::make_shared<Mesh>(*this);
    // The member-wise copy brought the source's versions along; new ones let the copy be told
    // apart from it.
    copy->version_ = NextVersion();
    copy->indexVersion_ = NextVersion();
    return copy;
}

bool Mesh::Validate(std::string* why) const {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    const size_t count = vertices.size();
    const std::string vc = std::to_string(count);
    // An empty array means the mesh lacks that attribute, which is valid.
    auto checkSize = [count](size_t size) { return size == 0 || size == count; };
    if (!checkSize(normals.size()))
        return fail("mesh \"" + name + "\" has " + std::to_string(normals.size()) + " normals for " + vc +
                    " vertices");
    if (!checkSize(tangents.size()))
        return fail("mesh \"" + name + "\" has " + std::to_string(tangents.size()) + " tangents for " + vc +
                    " vertices");
    if (!checkSize(uv.size()))
        return fail("mesh \"" + name + "\" has " + std::to_string(uv.size()) + " uv for " + vc + " vertices");
    if (!checkSize(colors.size()))
        return fail("mesh \"" + name + "\" has " + std::to_string(colors.size()) + " colours for " + vc +
                    " vertices");
    for (size_t s = 0; s < subMeshes.size(); ++s) {
        const std::vector<uint32_t>& idx = subMeshes[s].indices;
        if (idx.size() % 3 != 0)
            return fail("mesh \"" + name + "\" sub-mesh " + std::to_string(s) + " has " +
                        std::to_string(idx.size()) + " indices, not whole triangles");
        for (size_t i = 0; i < idx.size(); ++i)
            if (idx[i] >= count)
                return fail("mesh \"" + name + "\" sub-mesh " + std::to_string(s) + " index " + std::to_string(i) +
                            " is " + std::to_string(idx[i]) + ", out of range for " + vc + " vertices");
    }
    if (!checkSize(boneWeights.size()))
        return fail("mesh \"" + name + "\" has " + std::to_string(boneWeights.size()) + " bone weights for " + vc +
                    " vertices");
    for (size_t v = 0; v < boneWeights.size(); ++v)
        for (int k = 0; k < 4; ++k) {
            // Neither the sum nor the order of the weights is checked here. A slot of weight 0 may
            // hold any bone index, since it moves nothing.
            float w = boneWeights[v].weight[k];
            if (!std::isfinite(w) || w < 0)
                return fail("mesh \"" + name + "\" vertex " + std::to_string(v) + " has a bad bone weight");
            if (w > 0 && boneWeights[v].index[k] >= bindPoses.size())
                return fail("mesh \"" + name + "\" vertex " + std::to_string(v) + " is weighted to bone " +
                            std::to_string(boneWeights[v].index[k]) + " of " + std::to_string(bindPoses.size()));
        }
    return true;
}

void Mesh::NormalizeBoneWeights() {
    for (BoneWeight& b : boneWeights) {
        // Cleared before sorting, because NaN compares false with everything and would upset both
        // the order and the sum.
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(b.weight[i]) || b.weight[i] < 0) b.weight[i] = 0;
        // Heaviest first (four entries: a small insertion sort).
        for (int i = 1; i < 4; ++i)
            for (int j = i; j > 0 && b.weight[j] > b.weight[j - 1]; --j) {
                // The index travels with its weight. The strict comparison leaves equal weights in
                // their order.
                std::swap(b.weight[j], b.weight[j - 1]);
                std::swap(b.index[j], b.index[j - 1]);
            }
        float sum = b.weight[0] + b.weight[1] + b.weight[2] + b.weight[3];
        if (sum <= 0) {
            // A default BoneWeight puts full weight on bone 0, and skipping the division avoids 0
            // / 0.
            b = BoneWeight{};
            continue;
        }
        // Weights 1, 3, 0, 0 were sorted to 3, 1, 0, 0 and end as 0.75, 0.25, 0, 0.
        for (float& w : b.weight) w /= sum;
    }
}

}  // namespace eng
