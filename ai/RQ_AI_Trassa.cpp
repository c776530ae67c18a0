/*
 * Turns a graph of linked way points into a route that can be measured, cut into blocks and drawn.
 * Init resets the labels of the reachable points, CalcDist spreads distances from the entries, and
 * the block set is built last, since blocks copy those distances when they are made. OnCreate
 * enters the route in the shared trasses list and OnStart offers it to a spawner. Init and
 * GeneratedMesh both use the way points' flag as a visited mark, so each leaves it at 0 for the
 * next walk.
 */
#include "ai/RQ_AI_Trassa.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ai/RQ_TrafficSpawner.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/MeshRenderer.h"

using eng::Vec3;

RQ_AI_Trassa::RQ_AI_Trassa() = default;
RQ_AI_Trassa::~RQ_AI_Trassa() = default;

void RQ_AI_Trassa::OnCreate() {
    // The check keeps a repeated call from listing the route twice.
    const bool listed = std::any_of(trasses.begin(), trasses.end(), [this](const eng::Ref<RQ_AI_Trassa>& r) { return r.get() == this; });
    if (!listed) trasses.push_back(this);
    switch (type) {
        case Type::Traffic: spawnType = RQ_ControlArray::Type::Car; break;
        case Type::Pedestrian: spawnType = RQ_ControlArray::Type::Human; break;
        default: spawnType = RQ_ControlArray::Type::None; break;
    }
    if (HideMeshInGame)
        if (auto* r = object()->GetComponent<eng::MeshRenderer>()) r->SetEnabled(false);
}

void RQ_AI_Trassa::OnStart() {
    // Relies on the spawnType that OnCreate derived from type.
    if (RQ_TrafficSpawner* s = RQ_TrafficSpawner::GetByType(spawnType)) s->AddTrassaIfNeed(this);
}

void RQ_AI_Trassa::OnDestroy() {
    std::erase_if(trasses, [this](const eng::Ref<RQ_AI_Trassa>& r) { return !r || r.get() == this; });
}

std::vector<RQ_WayPoint*> RQ_AI_Trassa::Entries() const {
    std::vector<RQ_WayPoint*> out;
    if (type == Type::Race) {
        if (RQ_WayPoint* s = start_id.get()) out.push_back(s);
    } else {
        for (const auto& r : traffic_ids)
            if (RQ_WayPoint* e = r.get()) out.push_back(e);
    }
    return out;
}

void RQ_AI_Trassa::Init() {
    // A fresh set rather than a refill of the old one, so whoever still shares the old set keeps
    // its blocks alive.
    blocks = std::make_shared<RQ_AI_TrassaBlocks>();
    // Clear the labels of the way points this route reaches, and only those: another route's
    // labels (a race running meanwhile) stay as they are.
    std::vector<RQ_WayPoint*> reached, stack = Entries();
    for (RQ_WayPoint* e : stack) e->flag = 1;
    while (!stack.empty()) {
        RQ_WayPoint* p = stack.back();
        stack.pop_back();
        reached.push_back(p);
        for (const auto& r : p->connect_to)
            if (RQ_WayPoint* s = r.get(); s && s->flag == 0) {
                // Marked when pushed, not when popped, so a point reached over two links is pushed
                // once.
                s->flag = 1;
                stack.push_back(s);
            }
    }
    for (RQ_WayPoint* p : reached) {
        p->flag = 0;
        // CalcDist reads 0 as not yet labelled; a shorter distance left from an earlier run would
        // block the new one.
        p->dist = 0;
    }
    if (type == Type::Race) {
        if (start_id && finish_id) {
            CalcDist(start_id.get(), 0);
            // On a circuit of four points 100 m apart, the others get 100, 200 and 300; then the
            // walk returns to the start, whose 0 still counts as unlabelled, and sets it to 400.
            // So finish_id, the same point, yields the lap length.
            all_dist = finish_id->dist;
        }
    } else {
        for (RQ_WayPoint* e : Entries()) CalcDist(e, 0);
    }
    blocks->Init(this);
}

void RQ_AI_Trassa::CalcDist(RQ_WayPoint* p, float d) {
    // Depth first, exactly as the recursive relaxation visits, with a stack of its own so long
    // road networks cannot run out of call stack.
    struct Frame {
        RQ_WayPoint* p;
        float d;
        size_t next;
    };
    auto enter = [](RQ_WayPoint* w, float dist) {
        // Accepts a shorter distance or a label that is exactly 0. A point improved later is
        // entered again, which carries the shorter distance on to its successors.
        if (!(dist < w->dist || std::fabs(w->dist) < std::numeric_limits<float>::denorm_min())) return false;
        w->dist = dist;
        return true;
    };
    if (!p || !enter(p, d)) return;
    std::vector<Frame> stack{{p, d, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.p->connect_to.size()) {
            stack.pop_back();
            continue;
        }
        // next advances before the push below, which may move the stack's storage and leave f
        // dangling.
        RQ_WayPoint* s = f.p->connect_to[f.next++].get();
        if (!s) continue;
        const float ds = f.d + (s->GetPosW() - f.p->GetPosW()).Magnitude();
        if (enter(s, ds)) stack.push_back({s, ds, 0});
    }
}

bool RQ_AI_Trassa::isSprint() const { return lap_count == 1 && start_id.get() != finish_id.get(); }

void RQ_AI_Trassa::ShowMeshForMiniMap() {
    object()->SetLayer(eng::Layers::NameToLayer("MiniMap"));
    // The renderer has to be enabled before the mesh is built, because UpdateMesh returns early on
    // a disabled one.
    if (auto* r = object()->GetComponent<eng::MeshRenderer>()) r->SetEnabled(true);
    HideMeshInGame = false;
    if (!show_map) show_map = std::make_unique<GeneratedMesh>(this, true);
    else show_map->UpdateMesh();
}

void RQ_AI_Trassa::DestroySelf() {
    start_id = nullptr;
    finish_id = nullptr;
    startRacePoses.clear();
    traffic_ids.clear();
    if (show_map) {
        show_map->vertices.clear();
        show_map->triangles.clear();
    }
    std::erase_if(trasses, [this](const eng::Ref<RQ_AI_Trassa>& r) { return !r || r.get() == this; });
    // Empties the set itself, so its block pointers end here even for others that share the set.
    if (blocks) blocks->DestroySelf();
    if (eng::World* w = object()->world()) w->Destroy(object());
}

// ---- ribbon mesh --------------------------------------------------------------------------------

RQ_AI_Trassa::GeneratedMesh::GeneratedMesh(RQ_AI_Trassa* route, bool miniMap) : use_trassa(route), forMiniMap(miniMap) {
    UpdateMesh();
}

void RQ_AI_Trassa::GeneratedMesh::Walk(RQ_WayPoint* p, bool fill) {
    // Depth first over the edges leaving way points not walked yet.
    std::vector<std::pair<RQ_WayPoint*, size_t>> stack;
    if (p->flag) return;
    p->flag = 1;
    stack.push_back({p, 0});
    while (!stack.empty()) {
        auto& [from, next] = stack.back();
        if (next >= from->connect_to.size()) {
            stack.pop_back();
            continue;
        }
        RQ_WayPoint* to = from->connect_to[next++].get();
        if (!to) continue;
        if (fill) {
            auto at = [this](const RQ_WayPoint* w, float side) {
                Vec3 v = w->GetPosW() + w->dir * (w->radius * side);
                // Minimap ribbons lie flat at 0.4; otherwise a vertex sits 0.1 below its way
                // point.
                v.y = (forMiniMap ? 0.5f : w->GetPosW().y) - 0.1f;
                return v;
            };
            const int b = curVbOffset;
            vertices[size_t(b + 0)] = at(from, -1);
            vertices[size_t(b + 1)] = at(from, 1);
            vertices[size_t(b + 2)] = at(to, -1);
            vertices[size_t(b + 3)] = at(to, 1);
            for (int k : {0, 2, 1, 1, 2, 3}) triangles[size_t(curIbOffset++)] = b + k;
        }
        curVbOffset += 4;
        // The fill walk has already advanced curIbOffset while writing the indices.
        if (!fill) curIbOffset += 6;
        if (!to->flag) {
            to->flag = 1;
            stack.push_back({to, 0});
        }
    }
}

void RQ_AI_Trassa::GeneratedMesh::UpdateMesh() {
    RQ_AI_Trassa* route = use_trassa.get();
    if (!route) return;
    auto* filter = route->object()->GetComponent<eng::MeshFilter>();
    if (!filter) throw std::runtime_error("For show trassa, need add mesh filter for obj");
    auto* renderer = route->object()->GetComponent<eng::MeshRenderer>();
    if (!renderer) throw std::runtime_error("For show trassa, need add mesh renderer for obj");
    if (!renderer->enabled()) return;
    const std::vector<RQ_WayPoint*> entries = route->Entries();
    auto clearFlags = [] {
        for (const auto& r : RQ_WayPoint::allWayPoints)
            if (RQ_WayPoint* w = r.get()) w->flag = 0;
    };
    // First walk: the sizes (one spare quad per entry stays zero).
    clearFlags();
    curVbOffset = curIbOffset = 0;
    for (RQ_WayPoint* e : entries) {
        // One entry on a ring of four links reserves 4 + 16 = 20 vertices and 6 + 24 = 30 indices;
        // the second walk fills 16 and 24, and the rest stays zero, triangles without area.
        curVbOffset += 4;
        curIbOffset += 6;
        Walk(e, false);
    }
    vertices.assign(size_t(curVbOffset), Vec3());
    triangles.assign(size_t(curIbOffset), 0);
    // Second walk: the quads.
    clearFlags();
    // Both walks must see the same links, or this one could write past the sizes counted by the
    // first. Without the cleared flags it would stop at once.
    curVbOffset = curIbOffset = 0;
    for (RQ_WayPoint* e : entries) Walk(e, true);
    clearFlags();

    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "Generated";
    mesh->vertices = vertices;
    std::vector<uint32_t> idx(triangles.begin(), triangles.end());
    mesh->SetTriangles(std::move(idx));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    filter->SetMesh(mesh);
    // The vertices are world positions.
    eng::Transform* t = route->transform();
    t->SetPosition(Vec3::Zero());
    t->SetRotation(eng::Quat::Identity());
    t->SetLocalScale(Vec3::One());
}

QV_COMPONENT(RQ_AI_Trassa);
