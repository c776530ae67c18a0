/*
 * Cuts a route's reachable graph into one block per directed pair of linked points and answers
 * which blocks contain a point or lie near it. Init stores the route, builds the blocks depth
 * first and then indexes them in a uniform grid whose cells hold positions in the blocks list. The
 * point lookups use the grid or, failing that, walk the list; both ways respect list order, so
 * ties resolve alike. A change to the list therefore needs BuildGrid again. Lookups that are not
 * for traffic also depend on the marks set by MarkBlocksByDist.
 */
#include "ai/RQ_AI_TrassaBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_WayPoint.h"
#include "platform/core/Log.h"

using eng::Vec2;

namespace {

constexpr float kFar = std::numeric_limits<float>::max();

struct Box2 {
    Vec2 min{kFar, kFar}, max{-kFar, -kFar};
    void Add(Vec2 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
};

Box2 BoundsOf(const RQ_AI_TrassaBlock& b) {
    Box2 box;
    // The centre line's ends are included because Nearest and GetNear measure to that line and
    // must find the block in the cells it crosses.
    for (Vec2 p : {b.in_left, b.in_right, b.out_left, b.out_right, b.pos_in, b.pos_out}) box.Add(p);
    return box;
}

// Guards the grid paths, where converting a non-finite value to int would be undefined.
bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

RQ_AI_TrassaBlocks::~RQ_AI_TrassaBlocks() = default;

void RQ_AI_TrassaBlocks::Init(RQ_AI_Trassa* route) {
    // Set before building, since the block constructor reads the route's type for the inset of its
    // twin.
    trassa = route;
    Clear();
    if (route)
        for (RQ_WayPoint* e : route->Entries()) Build(e, nullptr);
    BuildGrid();
}

// On a ring A, B, C this creates AB, BC and CA, then finds AB again at A and just links it behind
// CA. Beyond the entries, Build runs once per new block, so two blocks are not linked twice unless
// a way point lists a link twice.
void RQ_AI_TrassaBlocks::Build(RQ_WayPoint* p, RQ_AI_TrassaBlock* from) {
    if (!p) return;
    // Copy: building further blocks never touches p's links, but the list may be content-edited.
    const std::vector<eng::Ref<RQ_WayPoint>> next = p->connect_to;
    for (const auto& r : next) {
        RQ_WayPoint* w = r.get();
        if (!w) continue;
        RQ_AI_TrassaBlock* b = GetBlock(p, w);
        if (!b) {
            blocks.push_back(std::make_unique<RQ_AI_TrassaBlock>(this, p, w, 0.0f));
            b = blocks.back().get();
            // Registered before the recursion; otherwise a ring would keep creating the same
            // block.
            edges_[{p, w}] = b;
            Build(w, b);
        }
        if (from) {
            b->in_blocks.push_back(from);
            from->out_blocks.push_back(b);
        }
    }
}

void RQ_AI_TrassaBlocks::Clear() {
    blocks.clear();
    edges_.clear();
    grid_ = {};
    seen_.clear();
}

void RQ_AI_TrassaBlocks::DestroySelf() {
    Clear();
    trassa = nullptr;
}

int RQ_AI_TrassaBlocks::IndexOf(const RQ_AI_TrassaBlock* b) const {
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].get() == b) return int(i);
    return -1;
}

void RQ_AI_TrassaBlocks::MarkBlocksByDist(float c) {
    const RQ_AI_Trassa* route = trassa.get();
    const float all = route ? route->all_dist : 0;
    const bool sprint = route && route->isSprint();
    // On a circuit of 1000 m, c = 50 gives a = 950 and b = 200, a window across the start line:
    // centres below 200 or above 950 are marked. A sprint clamps a to 0 instead.
    float a = c - 100;
    if (a < 0) a = sprint ? 0 : all - std::fabs(a);
    float b = c + 150;
    if (b > all) b = sprint ? all : b - all;
    for (auto& blk : blocks) {
        const float m = blk->center_dist_of_start;
        blk->is_mark_by_dist_to_player = a > b ? (m < b || m > a) : (m > a && m < b);
    }
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::UnderBlock(bool isTraffic, Vec2 p, Vec2 dir, int& count, bool& isOut) const {
    count = 0;
    isOut = false;
    auto keep = [isTraffic](const RQ_AI_TrassaBlock& b) { return isTraffic || b.is_mark_by_dist_to_player; };
    std::vector<RQ_AI_TrassaBlock*> under;
    AllContaining(p, keep, under);
    RQ_AI_TrassaBlock* best = nullptr;
    float bestScore = 0;
    for (RQ_AI_TrassaBlock* b : under) {
        ++count;
        const RQ_WayPoint* out = b->wp_out.get();
        // A block that ends at a stop point scores 0, so it loses to one going even roughly along
        // dir but still beats one running against it.
        const float score = Vec2::Dot(dir, b->dir) * ((out && out->stop) ? 0.0f : 1.0f);
        if (!best || score > bestScore) {
            best = b;
            bestScore = score;
        }
    }
    if (best) return best;
    // Outside the quads the nearest centre line stands in; the result is null when no block passes
    // the filter.
    isOut = true;
    return FindByPerpendicular(p, isTraffic);
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::FindByPerpendicular(Vec2 p, bool isTraffic) const {
    float d;
    return Nearest(p, [isTraffic](const RQ_AI_TrassaBlock& b) { return isTraffic || b.is_mark_by_dist_to_player; }, d);
}

float RQ_AI_TrassaBlocks::GetDistByPos(Vec2 q, bool mayUseNearest) const {
    auto label = [](const RQ_AI_TrassaBlock& b) {
        const RQ_WayPoint* w = b.wp_in.get();
        return w ? w->dist : 0.0f;
    };
    // Inside a quad the straight distance from pos_in counts, otherwise the distance to the foot
    // point: with a label of 200, a point 30 m along and 4 m aside gives about 230.3 here and 230
    // below.
    if (const RQ_AI_TrassaBlock* b = FirstContaining(q, nullptr)) return label(*b) + (b->pos_in - q).Magnitude();
    if (!mayUseNearest) return 0;
    float d;
    if (const RQ_AI_TrassaBlock* b = Nearest(q, nullptr, d)) return label(*b) + (b->pos_in - b->Perpendicular(q)).Magnitude();
    return 0;
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::Intersecion(Vec2 p) const { return FirstContaining(p, nullptr); }

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::NearByPerpendicular(Vec2 p, Vec2 e, float& outDist) const {
    return Nearest(p, [e](const RQ_AI_TrassaBlock& b) { return Vec2::Dot(b.dir, e) >= 0; }, outDist);
}

void RQ_AI_TrassaBlocks::GetNear(Vec2 p, float radius, std::vector<RQ_AI_TrassaBlock*>& out) const {
    out.clear();
    // The negated comparison also catches a NaN radius; a huge one could overflow the cell
    // numbers.
    if (!indexed || grid_.Empty() || !Finite(p) || !(radius < 1e7f)) {
        for (auto& b : blocks)
            if (b->PerpendicularDist(p) < radius) out.push_back(b.get());
        return;
    }
    if (!(radius > 0)) return;
    const int i0 = std::max(grid_.CellX(p.x - radius), 0), i1 = std::min(grid_.CellX(p.x + radius), grid_.nx - 1);
    const int j0 = std::max(grid_.CellZ(p.y - radius), 0), j1 = std::min(grid_.CellZ(p.y + radius), grid_.nz - 1);
    std::vector<uint32_t> found;
    NextStamp();
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            for (const uint32_t* k = grid_.Begin(i, j); k != grid_.End(i, j); ++k) {
                // A block is listed in each cell its box touches; the stamp prevents a second test
                // and a double result.
                if (seen_[*k] == stamp_) continue;
                seen_[*k] = stamp_;
                if (blocks[*k]->PerpendicularDist(p) < radius) found.push_back(*k);
            }
    // Cells deliver blocks in grid order; sorting restores list order.
    std::sort(found.begin(), found.end());
    for (uint32_t k : found) out.push_back(blocks[k].get());
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::GetBlock(const RQ_WayPoint* in, const RQ_WayPoint* out) const {
    auto it = edges_.find({in, out});
    return it == edges_.end() ? nullptr : it->second;
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::GetBlockByDist(float d) const {
    for (auto& b : blocks) {
        const RQ_WayPoint* in = b->wp_in.get();
        const RQ_WayPoint* out = b->wp_out.get();
        if (in && out && in->dist <= d && d <= out->dist) return b.get();
    }
    return nullptr;
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::GetBlockByOffset(float d) const {
    eng::Log::Warning("Look in to this");
    float sum = 0;
    for (auto& b : blocks) {
        sum += b->dist;
        // Sums in build order: with blocks of 100 m, an offset of 250 falls in the third. Past the
        // total, the first block is returned.
        if (sum > d) return b.get();
    }
    return blocks.empty() ? nullptr : blocks.front().get();
}

float RQ_AI_TrassaBlocks::GetAllDist() const {
    float sum = 0;
    // Branches count as well, so this can exceed the route's all_dist.
    for (auto& b : blocks) sum += b->dist;
    return sum;
}

void RQ_AI_TrassaBlocks::MarkForSelectBackAll() {
    for (auto& b : blocks) b->is_mark_for_select_back = false;
}

void RQ_AI_TrassaBlocks::DrawDebug(eng::Color color) const {
    for (auto& b : blocks) b->DrawDebug(color);
}

// ---- lookups ------------------------------------------------------------------------------------

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::FirstContaining(Vec2 p, const Filter& keep) const {
    auto test = [&](const RQ_AI_TrassaBlock& b) { return (!keep || keep(b)) && b.quad.Intersection(p); };
    if (!indexed || grid_.Empty() || !Finite(p)) {
        for (auto& b : blocks)
            if (test(*b)) return b.get();
        return nullptr;
    }
    const int i = grid_.CellX(p.x), j = grid_.CellZ(p.y);
    // The grid spans the bounds of the quads, so a point outside it lies in none.
    if (i < 0 || j < 0 || i >= grid_.nx || j >= grid_.nz) return nullptr;
    // Cell lists are ascending, so the first match is the one the list walk would find.
    for (const uint32_t* k = grid_.Begin(i, j); k != grid_.End(i, j); ++k)
        if (test(*blocks[*k])) return blocks[*k].get();
    return nullptr;
}

void RQ_AI_TrassaBlocks::AllContaining(Vec2 p, const Filter& keep, std::vector<RQ_AI_TrassaBlock*>& out) const {
    auto test = [&](const RQ_AI_TrassaBlock& b) { return (!keep || keep(b)) && b.quad.Intersection(p); };
    if (!indexed || grid_.Empty() || !Finite(p)) {
        for (auto& b : blocks)
            if (test(*b)) out.push_back(b.get());
        return;
    }
    const int i = grid_.CellX(p.x), j = grid_.CellZ(p.y);
    if (i < 0 || j < 0 || i >= grid_.nx || j >= grid_.nz) return;
    for (const uint32_t* k = grid_.Begin(i, j); k != grid_.End(i, j); ++k)
        if (test(*blocks[*k])) out.push_back(blocks[*k].get());
}

RQ_AI_TrassaBlock* RQ_AI_TrassaBlocks::Nearest(Vec2 p, const Filter& keep, float& outDist) const {
    RQ_AI_TrassaBlock* best = nullptr;
    float bestD = kFar;
    uint32_t bestK = 0;
    auto consider = [&](uint32_t k) {
        const RQ_AI_TrassaBlock& b = *blocks[k];
        if (keep && !keep(b)) return;
        const float d = b.PerpendicularDist(p);
        // Strictly nearer replaces; on a tie the earlier block in the list stays.
        if (!best || d < bestD || (d == bestD && k < bestK)) {
            best = blocks[k].get();
            bestD = d;
            bestK = k;
        }
    };
    const float fx = (p.x - grid_.origin.x) / grid_.cell, fz = (p.y - grid_.origin.y) / grid_.cell;
    if (!indexed || grid_.Empty() || !(std::fabs(fx) < 1e6f) || !(std::fabs(fz) < 1e6f)) {
        for (uint32_t k = 0; k < blocks.size(); ++k) consider(k);
        outDist = best ? bestD : kFar;
        return best;
    }
    NextStamp();
    const int ci = int(std::floor(fx)), cj = int(std::floor(fz));
    // Counts rings out to the farthest grid edge, so the grid is covered even when p lies outside
    // it: nx = 10 and ci = -3 need at least 12.
    const int rMax = std::max({std::abs(ci), std::abs(ci - (grid_.nx - 1)), std::abs(cj), std::abs(cj - (grid_.nz - 1))});
    auto visit = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= grid_.nx || j >= grid_.nz) return;
        for (const uint32_t* k = grid_.Begin(i, j); k != grid_.End(i, j); ++k) {
            if (seen_[*k] == stamp_) continue;
            seen_[*k] = stamp_;
            consider(*k);
        }
    };
    // With 10 m cells and a best of 15 m found early, rings 0 to 2 are searched; ring 3 is at
    // least 20 m away. The search ends on a strict excess, so a tie in a farther ring can still
    // win by its lower index.
    for (int r = 0; r <= rMax; ++r) {
        // Every cell of ring r lies at least (r - 1) cells away from p.
        if (best && float(r - 1) * grid_.cell > bestD) break;
        for (int j = cj - r; j <= cj + r; ++j) {
            if (j < 0 || j >= grid_.nz) continue;
            if (j == cj - r || j == cj + r) {
                for (int i = std::max(ci - r, 0); i <= std::min(ci + r, grid_.nx - 1); ++i) visit(i, j);
            } else {
                visit(ci - r, j);
                if (r > 0) visit(ci + r, j);
            }
        }
    }
    outDist = best ? bestD : kFar;
    return best;
}

void RQ_AI_TrassaBlocks::NextStamp() const {
    // Raising the stamp makes old marks stale without clearing seen_. When it wraps to 0, the
    // value for unseen, the marks are wiped. Nearest and GetNear share this state, so a filter
    // must not start another such lookup.
    if (++stamp_ != 0) return;
    std::fill(seen_.begin(), seen_.end(), 0u);
    stamp_ = 1;
}

// ---- grid ---------------------------------------------------------------------------------------

int RQ_AI_TrassaBlocks::Grid::CellX(float x) const { return int(std::floor((x - origin.x) / cell)); }
// Uses floor, not truncation: with 10 m cells a point 5 m before the origin is in cell -1, not 0.
// The plane's y is the world z.
int RQ_AI_TrassaBlocks::Grid::CellZ(float z) const { return int(std::floor((z - origin.y) / cell)); }

void RQ_AI_TrassaBlocks::BuildGrid() {
    grid_ = {};
    seen_.assign(blocks.size(), 0);
    stamp_ = 0;
    if (blocks.empty()) return;
    std::vector<Box2> boxes;
    boxes.reserve(blocks.size());
    Box2 all;
    for (auto& b : blocks) {
        boxes.push_back(BoundsOf(*b));
        all.Add(boxes.back().min);
        all.Add(boxes.back().max);
    }
    if (!Finite(all.min) || !Finite(all.max)) return;  // a broken way point: the lookups walk the list
    const Vec2 size = all.max - all.min;
    // About one block per cell on average, kept within sensible sizes and at most 2^20 cells.
    float cell = std::sqrt(std::max(size.x * size.y, 1.0f) / float(blocks.size()));
    // An area of 1000 by 400 m with 100 blocks gives cells of 63.2 m, 16 by 7. A straight road
    // along an axis may have almost no area; the lower limit then keeps its cells at 4 m.
    cell = std::clamp(cell, 4.0f, 256.0f);
    while ((size.x / cell + 1) * (size.y / cell + 1) > float(1 << 20)) cell *= 2;
    grid_.origin = all.min;
    grid_.cell = cell;
    grid_.nx = grid_.CellX(all.max.x) + 1;
    grid_.nz = grid_.CellZ(all.max.y) + 1;
    const size_t cells = size_t(grid_.nx) * size_t(grid_.nz);
    std::vector<uint32_t> counts(cells + 1, 0);
    auto range = [&](const Box2& b, int& i0, int& i1, int& j0, int& j1) {
        i0 = std::clamp(grid_.CellX(b.min.x), 0, grid_.nx - 1);
        i1 = std::clamp(grid_.CellX(b.max.x), 0, grid_.nx - 1);
        j0 = std::clamp(grid_.CellZ(b.min.y), 0, grid_.nz - 1);
        j1 = std::clamp(grid_.CellZ(b.max.y), 0, grid_.nz - 1);
    };
    for (const Box2& b : boxes) {
        int i0, i1, j0, j1;
        range(b, i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) ++counts[size_t(j * grid_.nx + i) + 1];
    }
    // Counts sit one slot to the right, so the running sum turns them into start offsets: with
    // block 0 in cells 0 and 1 and block 1 in cell 1, the values 0, 1, 2 become 0, 1, 3.
    for (size_t c = 1; c <= cells; ++c) counts[c] += counts[c - 1];
    // Copied now, since the fill below uses counts as write cursors and moves them.
    grid_.start = counts;
    grid_.items.resize(counts[cells]);
    // Ascending k keeps the cell lists in list order, which FirstContaining relies on.
    for (uint32_t k = 0; k < boxes.size(); ++k) {
        int i0, i1, j0, j1;
        range(boxes[k], i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) grid_.items[counts[size_t(j * grid_.nx + i)]++] = k;
    }
}
