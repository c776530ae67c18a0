#include "platform/render/RendererIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Prefetch.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

void Frustum::From(const Mat4& m) {
    Vec4 r0 = m.Row(0), r1 = m.Row(1), r2 = m.Row(2), r3 = m.Row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
}

namespace {
// The box's centre's signed distance to the plane, and the box's reach towards it.
void Project(const Vec4& p, const Bounds& b, float& d, float& r) {
    d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
    r = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
}
}  // namespace

bool Frustum::Visible(const Bounds& b) const {
    for (const Vec4& p : planes) {
        float d, r;
        Project(p, b, d, r);
        if (d + r < 0) return false;
    }
    return true;
}

bool Frustum::Contains(const Bounds& b) const {
    for (const Vec4& p : planes) {
        float d, r;
        Project(p, b, d, r);
        if (!(d - r >= 0)) return false;
    }
    return true;
}

float SqrDistanceToBox(const Vec3& p, const Bounds& b) {
    const Vec3 d = p - b.center;
    const float x = std::max(std::fabs(d.x) - b.extents.x, 0.0f);
    const float y = std::max(std::fabs(d.y) - b.extents.y, 0.0f);
    const float z = std::max(std::fabs(d.z) - b.extents.z, 0.0f);
    return x * x + y * y + z * z;
}

namespace {

bool Finite(const Bounds& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) && std::isfinite(b.extents.x) &&
           std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

bool Same(const Bounds& a, const Bounds& b) {
    return a.center.x == b.center.x && a.center.y == b.center.y && a.center.z == b.center.z && a.extents.x == b.extents.x &&
           a.extents.y == b.extents.y && a.extents.z == b.extents.z;
}

// The box around both, as Bounds::Encapsulate makes it (the same sums), with the corners compared
// inline the way the library's fmin and fmax answer for numbers (the boxes here are finite).
void Grow(Bounds& into, const Bounds& b) {
    const Vec3 lo = into.Min(), hi = into.Max(), blo = b.Min(), bhi = b.Max();
    into.SetMinMax({lo.x < blo.x ? lo.x : blo.x, lo.y < blo.y ? lo.y : blo.y, lo.z < blo.z ? lo.z : blo.z},
                   {hi.x > bhi.x ? hi.x : bhi.x, hi.y > bhi.y ? hi.y : bhi.y, hi.z > bhi.z ? hi.z : bhi.z});
}

int64_t CellKey(const Vec3& c) {
    const auto cell = [](float v) {
        const double i = std::floor(double(v) / double(RendererIndex::kCellSize));
        return int64_t(std::clamp(i, -1.0e9, 1.0e9));
    };
    return (cell(c.x) << 32) ^ (cell(c.z) & 0xffffffffLL);
}

}  // namespace

RendererIndex& RendererIndex::Get() {
    static RendererIndex index = [] {
        RendererIndex x;
        x.watchBit_ = Transform::AddWatchHook(&RendererIndex::OnTransform);
        Mesh::SetBoundsHook(&RendererIndex::OnMesh);
        SceneObject::AddLayerHook(&RendererIndex::OnLayer);
        return x;
    }();
    return index;
}

void RendererIndex::Add(MeshRenderer* r) {
    if (r->indexPlace_.kind == kNone) ToMoving(r);
}

void RendererIndex::Remove(MeshRenderer* r) { TakeOut(r); }

void RendererIndex::Changed(MeshRenderer* r) {
    MeshRenderer::IndexPlace& p = r->indexPlace_;
    if (p.kind == kGrid || p.kind == kLarge) {
        ToMoving(r);
    } else if (p.kind == kMoving) {
        Mover& m = moving_[size_t(p.slot)];
        m.quietSince = frame_;
        m.haveBox = false;
        m.state = kFresh;  // its mesh may be another: it looks at its tree again
        UnwatchMesh(r);
    }
}

void RendererIndex::Reordered(MeshRenderer* r) {
    const MeshRenderer::IndexPlace& p = r->indexPlace_;
    switch (p.kind) {
        case kGrid: cells_[size_t(p.cell)].items[size_t(p.slot)].order = r->RegistryIndex(); break;
        case kLarge: large_[size_t(p.slot)].order = r->RegistryIndex(); break;
        case kMoving: moving_[size_t(p.slot)].order = r->RegistryIndex(); break;
        default: break;
    }
}

void RendererIndex::ToMoving(MeshRenderer* r) {
    TakeOut(r);
    MeshRenderer::IndexPlace& p = r->indexPlace_;
    p.kind = kMoving;
    p.slot = int(moving_.size());
    moving_.push_back({Bounds(), r, r->object()->layer() & 31, r->RegistryIndex(), frame_, -1, r->BoundsFollowPose(), false, kFresh});
    chains_.emplace_back();
}

void RendererIndex::TakeOut(MeshRenderer* r) {
    MeshRenderer::IndexPlace& p = r->indexPlace_;
    switch (p.kind) {
        case kGrid: {
            std::vector<Entry>& items = cells_[size_t(p.cell)].items;
            items[size_t(p.slot)] = items.back();
            items[size_t(p.slot)].r->indexPlace_.slot = p.slot;
            items.pop_back();
            --gridCount_;
            break;
        }
        case kLarge:
            large_[size_t(p.slot)] = large_.back();
            large_[size_t(p.slot)].r->indexPlace_.slot = p.slot;
            large_.pop_back();
            break;
        case kMoving:
            moving_[size_t(p.slot)] = moving_.back();
            moving_[size_t(p.slot)].r->indexPlace_.slot = p.slot;
            moving_.pop_back();
            chains_[size_t(p.slot)] = chains_.back();
            chains_.pop_back();
            break;
        default:
            break;
    }
    UnwatchMesh(r);
    p.kind = kNone;
    p.cell = -1;
    p.slot = -1;
}

void RendererIndex::Place(MeshRenderer* r, const Bounds& b) {
    MeshRenderer::IndexPlace& p = r->indexPlace_;
    const int layer = r->object()->layer() & 31;
    if (!Finite(b) || b.extents.x > 2 * kCellSize || b.extents.z > 2 * kCellSize) {
        p.kind = kLarge;
        p.slot = int(large_.size());
        large_.push_back({b, r, layer, r->RegistryIndex()});
    } else {
        const int64_t key = CellKey(b.center);
        auto [it, fresh] = cellOf_.try_emplace(key, int(cells_.size()));
        if (fresh) cells_.emplace_back();
        Cell& c = cells_[size_t(it->second)];
        if (c.items.empty()) {
            c.box = b;
            c.layers = 0;
        } else {
            c.box.Encapsulate(b);
        }
        c.layers |= 1u << layer;
        p.kind = kGrid;
        p.cell = it->second;
        p.slot = int(c.items.size());
        c.items.push_back({b, r, layer, r->RegistryIndex()});
        ++gridCount_;
    }
    r->transform()->SetWatched(watchBit_, true);
    if (MeshFilter* f = r->filter()) WatchMesh(r, f->mesh.get());
}

void RendererIndex::WatchMesh(MeshRenderer* r, Mesh* m) {
    if (!m) return;
    std::vector<MeshRenderer*>& users = meshUsers_[m];
    r->indexPlace_.mesh = m;
    r->indexPlace_.meshSlot = int(users.size());
    users.push_back(r);
    m->SetBoundsWatched(true);
}

void RendererIndex::UnwatchMesh(MeshRenderer* r) {
    MeshRenderer::IndexPlace& p = r->indexPlace_;
    if (!p.mesh) return;
    // The mesh itself is not touched: its mark may outlive the last user (the hook then finds
    // none and clears it).
    auto it = meshUsers_.find(p.mesh);
    if (it != meshUsers_.end() && size_t(p.meshSlot) < it->second.size() && it->second[size_t(p.meshSlot)] == r) {
        std::vector<MeshRenderer*>& users = it->second;
        users[size_t(p.meshSlot)] = users.back();
        users[size_t(p.meshSlot)]->indexPlace_.meshSlot = p.meshSlot;
        users.pop_back();
        if (users.empty()) meshUsers_.erase(it);
    }
    p.mesh = nullptr;
    p.meshSlot = -1;
}

void RendererIndex::OnTransform(Transform* t) {
    RendererIndex& x = Get();
    for (Component* c : t->object()->components())
        if (auto* r = dynamic_cast<MeshRenderer*>(c); r && (r->indexPlace_.kind == kGrid || r->indexPlace_.kind == kLarge))
            x.ToMoving(r);
    t->SetWatched(x.watchBit_, false);
}

void RendererIndex::OnLayer(SceneObject* o) {
    RendererIndex& x = Get();
    for (Component* c : o->components())
        if (auto* r = dynamic_cast<MeshRenderer*>(c)) {
            const MeshRenderer::IndexPlace& p = r->indexPlace_;
            if (p.kind == kGrid || p.kind == kLarge) x.ToMoving(r);
            else if (p.kind == kMoving) x.moving_[size_t(p.slot)].layer = o->layer() & 31;
        }
}

void RendererIndex::OnMesh(Mesh* m) {
    RendererIndex& x = Get();
    m->SetBoundsWatched(false);
    auto it = x.meshUsers_.find(m);
    if (it == x.meshUsers_.end()) return;
    std::vector<MeshRenderer*> users;
    users.swap(it->second);
    x.meshUsers_.erase(it);
    for (MeshRenderer* r : users) {
        r->indexPlace_.mesh = nullptr;
        x.ToMoving(r);
    }
}

bool RendererIndex::LocalBox(Chain& ch) {
    const Bounds& mb = ch.mesh->bounds;
    if (ch.links == 0) {
        ch.local = mb;
        return Finite(mb);
    }
    // The rounding of the product grows with how unevenly the scales along the way stretch.
    float spread = 1;
    Mat4 rel;
    for (int k = ch.links - 1; k >= 0; --k) {
        const Link& l = ch.link[k];
        const float lo = std::min({std::fabs(l.scale.x), std::fabs(l.scale.y), std::fabs(l.scale.z)});
        const float hi = std::max({std::fabs(l.scale.x), std::fabs(l.scale.y), std::fabs(l.scale.z)});
        if (!(lo > 0) || !std::isfinite(hi)) return false;
        spread *= hi / lo;
        const Mat4 m = Mat4::TRS(l.pos, l.rot, l.scale);
        rel = k == ch.links - 1 ? m : rel * m;
    }
    if (!(spread <= 4)) return false;
    ch.local = Bounds::Transformed(mb, rel);
    return Finite(ch.local);
}

bool RendererIndex::JoinTree(size_t i, const Mesh* mesh) {
    Mover& m = moving_[i];
    Chain& ch = chains_[i];
    if (m.state == kLearning) {
        // Which of the ancestors noted moved since (the same ancestors: each one's parent is
        // checked before the parent is read)?
        int top = -1;
        bool same = true;
        for (int k = 0; k < ch.seen && same; ++k) {
            const Transform* t = ch.seenT[k];
            same = t->parent() == (k + 1 < ch.seen ? ch.seenT[k + 1] : nullptr);
            if (same && t->PoseVersion() != ch.seenPose[k]) top = k;
        }
        if (same && top < 0) return false;  // nothing moved yet
        if (same && top <= kMaxLinks) {
            ch.links = top;
            ch.top = ch.seenT[top];
            ch.mesh = mesh;
            for (int k = 0; k < top; ++k) {
                const Transform* t = ch.seenT[k];
                ch.link[k] = {t, ch.seenT[k + 1], t->localPosition(), t->localRotation(), t->localScale()};
            }
            if (!LocalBox(ch)) {
                m.state = kAlone;
                return false;
            }
            if (m.r->indexPlace_.mesh != mesh) {
                UnwatchMesh(m.r);
                WatchMesh(m.r, const_cast<Mesh*>(mesh));
            }
            m.state = kInTree;
            m.haveBox = false;
            m.quietSince = frame_;
            m.tree = -1;
            return FollowTree(i);
        }
        if (same) {
            m.state = kAlone;  // what moves under the top is too deep in
            return false;
        }
    }
    // Note the ancestors and their poses.
    ch.seen = 0;
    for (const Transform* t = m.r->transform(); t; t = t->parent()) {
        if (ch.seen == kMaxDepth) {
            m.state = kAlone;
            return false;
        }
        ch.seenT[ch.seen] = t;
        ch.seenPose[ch.seen] = t->PoseVersion();
        ++ch.seen;
    }
    m.state = kLearning;
    return false;
}

bool RendererIndex::FollowTree(size_t i) {
    Mover& m = moving_[i];
    Chain& ch = chains_[i];
    bool moved = false;
    for (int k = 0; k < ch.links; ++k) {
        Link& l = ch.link[k];
        const Transform* t = l.t;  // alive: the renderer's own, or the parent of the one before
        if (t->parent() != (k + 1 < ch.links ? ch.link[k + 1].t : ch.top)) {
            m.state = kFresh;
            return false;
        }
        const Vec3 p = t->localPosition(), s = t->localScale();
        const Quat q = t->localRotation();
        if (!(p == l.pos) || !(q == l.rot) || !(s == l.scale)) {
            l.pos = p;
            l.rot = q;
            l.scale = s;
            moved = true;
        }
    }
    if (moved) {
        if (!LocalBox(ch)) {
            m.state = kAlone;
            return false;
        }
        m.quietSince = frame_;
    }
    if (m.tree < 0 || size_t(m.tree) >= trees_.size() || trees_[size_t(m.tree)].top != ch.top) {
        auto [it, fresh] = treeOf_.try_emplace(ch.top, int(trees_.size()));
        if (fresh) trees_.push_back({ch.top, Bounds(), Bounds(), 0, ch.top->PoseVersion(), frame_, 0, false});
        m.tree = it->second;
    }
    Tree& tr = trees_[size_t(m.tree)];
    if (tr.parts++ == 0) tr.local = ch.local;
    else Grow(tr.local, ch.local);
    tr.layers |= 1u << m.layer;
    return true;
}

RendererIndex::TreeView RendererIndex::ViewOf(const Tree& t, const Query& q) {
    if (!t.usable || !(t.layers & q.layers)) return kTreeIn;
    if (!q.frustum.Visible(t.box)) return kTreeOut;
    const bool whole = q.frustum.Contains(t.box);
    if (!q.cullSq) return whole ? kTreeWhole : kTreeIn;
    // The farthest any of its parts' layers is drawn (a layer without a cull distance: no limit),
    // and the nearest limit of them.
    float reachSq = 0, leastSq = INFINITY;
    bool limited = true;
    for (uint32_t bits = t.layers & q.layers; bits; bits &= bits - 1) {
        const float d = q.cullSq[std::countr_zero(bits)];
        if (!(d > 0)) {
            limited = false;
            continue;
        }
        reachSq = std::max(reachSq, d);
        leastSq = std::min(leastSq, d);
    }
    if (limited && SqrDistanceToBox(q.eye, t.box) > reachSq) return kTreeOut;
    if (!whole) return kTreeIn;
    // Wholly nearer than the nearest limit: the box's farthest corner is.
    float farSq = 0;
    for (int a = 0; a < 3; ++a) {
        const float d = std::fabs(q.eye[a] - t.box.center[a]) + t.box.extents[a];
        farSq += d * d;
    }
    return leastSq == INFINITY || farSq <= leastSq ? kTreeWhole : kTreeIn;
}

void RendererIndex::PlaceTrees() {
    for (Tree& t : trees_) {
        if (t.parts == 0) continue;  // its top may be gone: not read
        const uint32_t pose = t.top->PoseVersion();
        if (pose != t.pose) {
            t.pose = pose;
            t.movedAt = frame_;
        }
        const Mat4& w = t.top->localToWorldMatrix();
        Bounds b = Bounds::Transformed(t.local, w);
        // Grown by far more than the rounding of the parts' own products can be: the largest
        // magnitude any of them goes through.
        float size = 0, entry = 0, reach = 0;
        for (int a = 0; a < 3; ++a) {
            size = std::max({size, std::fabs(b.center[a]) + b.extents[a], std::fabs(w.At(a, 3))});
            reach = std::max(reach, std::fabs(t.local.center[a]) + t.local.extents[a]);
            for (int c = 0; c < 3; ++c) entry = std::max(entry, std::fabs(w.At(a, c)));
        }
        size = std::max(size, entry * reach);
        b.extents = b.extents + Vec3::One() * (0.05f + 1e-3f * size);
        t.box = b;
        t.usable = Finite(b) && std::isfinite(size);
    }
    // The parts of trees that stood still long enough are measured and go into the grid.
    for (size_t i = 0; i < moving_.size();) {
        const Mover& m = moving_[i];
        if (m.state != kInTree || frame_ - std::max(m.quietSince, trees_[size_t(m.tree)].movedAt) < kQuietFrames) {
            ++i;
            continue;
        }
        MeshRenderer* r = m.r;
        const Bounds b = r->bounds();
        TakeOut(r);  // the last moving renderer takes slot i
        Place(r, b);
    }
}

void RendererIndex::NextFrame() {
    ++frame_;
    settled_ = true;
    // Trees left without parts last frame go (their tops are not read: they may be gone).
    for (size_t g = 0; g < trees_.size();) {
        if (trees_[g].parts > 0) {
            trees_[g].parts = 0;
            trees_[g].layers = 0;
            ++g;
            continue;
        }
        treeOf_.erase(trees_[g].top);
        if (g + 1 < trees_.size()) {
            trees_[g] = trees_.back();
            treeOf_[trees_[g].top] = int(g);
        }
        trees_.pop_back();
    }
    for (size_t i = 0; i < moving_.size();) {
        // Ask for what the one a few places ahead reads (its transform in its tree, else the
        // renderer), so the reads overlap.
        if (i + kPrefetchAhead < moving_.size()) {
            const Mover& a = moving_[i + kPrefetchAhead];
            const Chain& c = chains_[i + kPrefetchAhead];
            PrefetchLines(a.state == kInTree ? static_cast<const void*>(c.links ? c.link[0].t : c.top) : a.r, 2);
        }
        Mover& m = moving_[i];
        MeshRenderer* r = m.r;
        if (m.state == kInTree && FollowTree(i)) {
            ++i;
            continue;
        }
        MeshFilter* f = m.followsPose ? r->filter() : nullptr;
        if (!f || !f->mesh) {
            m.haveBox = false;
            ++i;
            continue;
        }
        if (m.state != kAlone && JoinTree(i, f->mesh.get())) {
            ++i;
            continue;
        }
        const Bounds b = r->bounds();
        if (!m.haveBox || !Same(b, m.box)) {
            m.box = b;
            m.haveBox = true;
            m.quietSince = frame_;
            ++i;
            continue;
        }
        if (frame_ - m.quietSince < kQuietFrames) {
            ++i;
            continue;
        }
        TakeOut(r);  // the last moving renderer takes slot i
        Place(r, b);
    }
    PlaceTrees();
}

void RendererIndex::Collect(const Query& q, std::vector<Found>& out, int* outOfView) const {
    if (!enabled) {
        const auto& all = MeshRenderer::Active();
        for (size_t i = 0; i < all.size(); ++i) out.push_back({int(i), all[i]->object()->layer() & 31, all[i]});
        return;
    }
    int left = 0;
    for (const Cell& c : cells_) {
        if (c.items.empty()) continue;
        const uint32_t seen = c.layers & q.layers;
        if (!seen) continue;
        bool in = q.frustum.Visible(c.box);
        if (in && q.cullSq) {
            // The farthest any layer in the cell is drawn (a layer without a cull distance: no limit).
            float reachSq = 0;
            bool limited = true;
            for (uint32_t bits = seen; bits && limited; bits &= bits - 1) {
                const float d = q.cullSq[std::countr_zero(bits)];
                if (d <= 0) limited = false;
                else reachSq = std::max(reachSq, d);
            }
            if (limited && SqrDistanceToBox(q.eye, c.box) > reachSq) in = false;
        }
        if (!in) {
            left += int(c.items.size());
            continue;
        }
        if (q.frustum.Contains(c.box)) {
            // Every box of the cell passes the test below: handed out untested.
            for (const Entry& e : c.items)
                if ((q.layers >> e.layer) & 1u) out.push_back({e.order, e.layer, e.r});
            continue;
        }
        for (const Entry& e : c.items) {
            if (!((q.layers >> e.layer) & 1u)) continue;
            if (q.frustum.Visible(e.box)) out.push_back({e.order, e.layer, e.r});
            else ++left;
        }
    }
    for (const Entry& e : large_) {
        if (!((q.layers >> e.layer) & 1u)) continue;
        if (q.frustum.Visible(e.box)) out.push_back({e.order, e.layer, e.r});
        else ++left;
    }
    if (settled_) treeSeen_.assign(trees_.size(), kTreeUntested);
    for (const Mover& m : moving_) {
        if (!((q.layers >> m.layer) & 1u)) continue;
        if (m.state == kInTree && settled_) {
            // The tree's box holds the boxes of all its parts, grown by far more than rounding
            // can be: out of view, they all are; wholly in view, they all are.
            TreeView& seen = treeSeen_[size_t(m.tree)];
            if (seen == kTreeUntested) seen = ViewOf(trees_[size_t(m.tree)], q);
            if (seen == kTreeOut) ++left;
            else out.push_back({m.order, m.layer, m.r, seen == kTreeWhole});
            continue;
        }
        if (m.haveBox || m.state == kInTree) {
            // Its box as the caller would measure it, the same tests the caller makes: the box of
            // NextFrame while no game code ran since, else measured again (game code may have
            // moved it; the caller then finds the box up to date).
            const Bounds b = settled_ ? m.box : m.r->bounds();
            const float cullSq = q.cullSq ? q.cullSq[m.layer] : 0;
            if (!q.frustum.Visible(b) || (cullSq > 0 && SqrDistanceToBox(q.eye, b) > cullSq)) {
                ++left;
                continue;
            }
        }
        out.push_back({m.order, m.layer, m.r});
    }
    if (outOfView) *outOfView += left;
}

}  // namespace eng
