// The coarse version of a dense mesh (vertex clustering on a grid).
#include "platform/render/backend/gl/CoarseMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace eng::gfx::gl {

namespace {

// Which of the six axis directions a normal leans to most.
uint32_t Facing(Vec3 n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (!(ax > 0 || ay > 0 || az > 0)) return 2;  // none (or not a number): as one facing up
    if (ax >= ay && ax >= az) return n.x < 0 ? 1 : 0;
    if (ay >= az) return n.y < 0 ? 3 : 2;
    return n.z < 0 ? 5 : 4;
}

}  // namespace

CoarseMesh MakeCoarse(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                      const std::vector<const std::vector<uint32_t>*>& subMeshes, int cellsAlong) {
    CoarseMesh out;
    const size_t n = vertices.size();
    // Three indices share one 64-bit key below.
    if (n == 0 || n >= (size_t(1) << 21) || cellsAlong < 1) return out;
    Vec3 lo = vertices[0], hi = vertices[0];
    for (const Vec3& p : vertices) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return out;
        lo = Vec3::Min(lo, p);
        hi = Vec3::Max(hi, p);
    }
    const Vec3 size = hi - lo;
    const float longest = std::max({size.x, size.y, size.z});
    if (!(longest > 0)) return out;
    const float cell = longest / float(cellsAlong);
    const uint64_t span = uint64_t(cellsAlong) + 1;

    // Each vertex's stand-in: the first vertex of its cell and facing.
    std::vector<uint32_t> standIn(n);
    std::unordered_map<uint64_t, uint32_t> cells;
    cells.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 q = (vertices[i] - lo) * (1.0f / cell);
        auto at = [&](float v) { return uint64_t(std::clamp(v, 0.0f, float(cellsAlong))); };
        const uint32_t facing = Facing(i < normals.size() ? normals[i] : Vec3(0, 1, 0));
        const uint64_t key = ((at(q.x) * span + at(q.y)) * span + at(q.z)) * 6 + facing;
        standIn[i] = cells.emplace(key, uint32_t(i)).first->second;
    }

    out.cell = cell;
    out.subMeshes.resize(subMeshes.size());
    std::unordered_set<uint64_t> seen;
    for (size_t s = 0; s < subMeshes.size(); ++s) {
        const std::vector<uint32_t>& in = *subMeshes[s];
        std::vector<uint32_t>& dst = out.subMeshes[s];
        seen.clear();
        for (size_t t = 0; t + 2 < in.size(); t += 3) {
            uint32_t c[3];
            for (int k = 0; k < 3; ++k) c[k] = standIn[in[t + k] < n ? in[t + k] : 0];
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
            // A repeat is the same corners in the same turn (the other turn faces the other way:
            // both sides of a thin panel stay).
            const int first = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
            const uint64_t key = (uint64_t(c[first]) << 42) | (uint64_t(c[(first + 1) % 3]) << 21) | c[(first + 2) % 3];
            if (!seen.insert(key).second) continue;
            dst.insert(dst.end(), c, c + 3);
        }
        out.triangles += dst.size() / 3;
    }
    return out;
}

}  // namespace eng::gfx::gl
