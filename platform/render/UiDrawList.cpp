/*
 * Builds one vertex list, one index list and a sequence of runs, where a run spans consecutive
 * indices that share texture and material. Adding geometry extends the last run when both match
 * and opens a new one otherwise, so drawing order follows the order of the calls. JoinRuns may
 * then regroup the runs. Stamp comes last, because adding, clearing and a join that changes
 * something set the stamp back to 0.
 */
#include "platform/render/UiDrawList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace eng {

void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    cmds.clear();
    quadCount = 0;
    stamp = 0;
}

void UiDrawList::Stamp() {
    // One counter serves all lists and starts at 1, since 0 stands for unstamped. It is atomic so
    // that lists stamped on different threads get different numbers; nothing else depends on its
    // order.
    static std::atomic<uint64_t> next{1};
    stamp = next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
void StartCmd(std::vector<UiDrawCmd>& cmds, size_t firstIndex, const std::shared_ptr<Texture>& texture,
              const std::shared_ptr<Material>& material) {
    // Only the last run is compared: textures A, B, A give three runs, which keeps the order of
    // the calls.
    if (!cmds.empty() && cmds.back().texture == texture && cmds.back().material == material) return;
    UiDrawCmd c;
    c.texture = texture;
    c.material = material;
    c.firstIndex = uint32_t(firstIndex);
    cmds.push_back(std::move(c));
}

// The area a run covers in x and y; a run with a point that is not finite covers everything.
struct Area {
    // Starts inside out, with the low edges at +infinity and the high ones at -infinity, so the
    // first point sets all four and a run without indices overlaps no finite area.
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
    float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;

    void Add(Vec3 p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            // Once infinite, the area is not changed by later points.
            x0 = y0 = -std::numeric_limits<float>::infinity();
            x1 = y1 = std::numeric_limits<float>::infinity();
            return;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    void Add(const Area& a) {
        x0 = std::min(x0, a.x0);
        y0 = std::min(y0, a.y0);
        x1 = std::max(x1, a.x1);
        y1 = std::max(y1, a.y1);
    }
    // Touching edges count as overlapping.
    bool Overlaps(const Area& a) const { return !(x1 < a.x0 || a.x1 < x0 || y1 < a.y0 || a.y1 < y0); }
};
}  // namespace

void UiDrawList::AddTriangles(const std::vector<UiVertex>& verts, const std::vector<uint32_t>& tris,
                              const std::shared_ptr<Texture>& texture, const std::shared_ptr<Material>& material) {
    if (tris.empty()) return;
    stamp = 0;
    StartCmd(cmds, indices.size(), texture, material);
    uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    // With 8 vertices already held, a triangle 0, 1, 2 becomes 8, 9, 10.
    for (uint32_t i : tris) indices.push_back(base + i);
    cmds.back().indexCount += uint32_t(tris.size());
}

void UiDrawList::QuadVertices(const Vec3 corners[4], const Vec4& uv, Color32 color, UiVertex out[4]) {
    const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.y + uv.w}, {uv.x + uv.z, uv.y + uv.w}, {uv.x + uv.z, uv.y}};
    for (int i = 0; i < 4; ++i) out[i] = {corners[i], uvs[i], color};
}

void UiDrawList::AddQuad(const Vec3 corners[4], const Vec4& uv, Color32 color, const std::shared_ptr<Texture>& texture,
                         const std::shared_ptr<Material>& material) {
    UiVertex v[4];
    QuadVertices(corners, uv, color, v);
    AddQuads(v, 1, texture, material);
}

void UiDrawList::AddQuads(const UiVertex* v, size_t quads, const std::shared_ptr<Texture>& texture,
                          const std::shared_ptr<Material>& material) {
    if (quads == 0) return;
    stamp = 0;
    StartCmd(cmds, indices.size(), texture, material);
    uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), v, v + quads * 4);
    size_t at = indices.size();
    indices.resize(at + quads * 6);
    uint32_t* out = indices.data() + at;
    for (size_t q = 0; q < quads; ++q, base += 4, out += 6) {
        // Two triangles share the diagonal from corner 0 to corner 2. The second quad of an empty
        // list gets 4, 5, 6 and 4, 6, 7.
        out[0] = base;
        out[1] = base + 1;
        out[2] = base + 2;
        out[3] = base;
        out[4] = base + 2;
        out[5] = base + 3;
    }
    cmds.back().indexCount += uint32_t(quads * 6);
    quadCount += int(quads);
}

void UiDrawList::JoinRuns() {
    if (cmds.size() < 2) return;
    // Each run goes into the latest group of its texture and material when nothing in the groups
    // after that one overlaps it, so whatever overlaps still draws in its old order; else it
    // starts a group. The walk back is bounded: past this many area tests a run counts as
    // overlapping (it starts a group of its own), so a list of many small runs stays cheap.
    constexpr int kTests = 128;
    struct Group {
        size_t first;  // the run that started it (its texture and material)
        Area area;     // around all its runs
        std::vector<size_t> runs;
    };
    std::vector<Area> areas(cmds.size());
    std::vector<Group> groups;
    groups.reserve(cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
        const UiDrawCmd& c = cmds[i];
        if (size_t(c.firstIndex) + c.indexCount > indices.size()) return;  // not ours to judge
        Area& a = areas[i];
        for (uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k) {
            // Nothing has been changed up to here, so returning leaves the list as it was.
            if (indices[k] >= vertices.size()) return;
            a.Add(vertices[indices[k]].pos);
        }
        int tests = 0;
        auto overlaps = [&](const Group& g) {
            // The group's outline is tried first. Its runs are tested one by one only when that
            // touches, since the outline may take in gaps that no run covers.
            if (++tests > kTests || !g.area.Overlaps(a)) return tests > kTests;
            for (size_t r : g.runs)
                if (++tests > kTests || areas[r].Overlaps(a)) return true;
            return false;
        };
        Group* into = nullptr;
        // Runs A, B, A that touch nowhere give the groups A (runs 0 and 2) and B (run 1). If the
        // last A touches B, the walk stops at B and three groups remain.
        for (size_t g = groups.size(); g-- > 0;) {
            const UiDrawCmd& head = cmds[groups[g].first];
            if (head.texture == c.texture && head.material == c.material) {
                into = &groups[g];
                break;
            }
            if (overlaps(groups[g])) break;
        }
        if (into) {
            into->runs.push_back(i);
            into->area.Add(a);
        } else {
            groups.push_back(Group{i, a, {i}});
        }
    }
    // As many groups as runs means that nothing joined, so indices, runs and stamp all stay.
    if (groups.size() == cmds.size()) return;
    std::vector<uint32_t> joined;
    joined.reserve(indices.size());
    std::vector<UiDrawCmd> out;
    out.reserve(groups.size());
    for (const Group& g : groups) {
        UiDrawCmd c;
        c.texture = cmds[g.first].texture;
        c.material = cmds[g.first].material;
        c.firstIndex = uint32_t(joined.size());
        // Vertices keep their places; only the indices are rewritten in group order.
        for (size_t r : g.runs) {
            const UiDrawCmd& run = cmds[r];
            joined.insert(joined.end(), indices.begin() + run.firstIndex, indices.begin() + run.firstIndex + run.indexCount);
        }
        c.indexCount = uint32_t(joined.size()) - c.firstIndex;
        out.push_back(std::move(c));
    }
    indices = std::move(joined);
    cmds = std::move(out);
    stamp = 0;
}

}  // namespace eng
