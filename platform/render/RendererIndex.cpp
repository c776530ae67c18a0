#include "platform/render/RendererIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

bool Frustum::Visible(const Bounds& b) const {
    for (const Vec4& p : planes) {
        float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
        float r = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
        if (d + r < 0) return false;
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
    moving_.push_back({Bounds(), r, r->object()->layer() & 31, r->RegistryIndex(), frame_, r->BoundsFollowPose(), false});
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

void RendererIndex::NextFrame() {
    ++frame_;
    settled_ = true;
    for (size_t i = 0; i < moving_.size();) {
        Mover& m = moving_[i];
        MeshRenderer* r = m.r;
        MeshFilter* f = m.followsPose ? r->filter() : nullptr;
        if (!f || !f->mesh) {
            m.haveBox = false;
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
    for (const Mover& m : moving_) {
        if (!((q.layers >> m.layer) & 1u)) continue;
        if (m.haveBox) {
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
