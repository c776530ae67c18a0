#pragma once
// Small hand-made way-point graphs and routes for the route tests.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_WayPoint.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"

namespace ai_test {

// Way points at the given ground positions under one parent object, each radius r wide.
struct Graph {
    eng::World& w;
    eng::SceneObject* root;
    std::vector<RQ_WayPoint*> p;

    Graph(eng::World& world, std::initializer_list<eng::Vec2> xz, float r = 3, const char* name = "Graph")
        : w(world), root(world.CreateObject(name)) {
        for (eng::Vec2 v : xz) Add(v, r);
    }
    RQ_WayPoint* Add(eng::Vec2 v, float r = 3) {
        eng::SceneObject* o = w.CreateObject("WP" + std::to_string(p.size()), root->transform());
        o->transform()->SetPosition({v.x, 0, v.y});
        auto* wp = o->AddComponent<RQ_WayPoint>();
        wp->radius = r;
        wp->dir = {1, 0, 0};
        p.push_back(wp);
        return wp;
    }
    void Link(int a, int b) { p[size_t(a)]->connect_to.push_back(p[size_t(b)]); }
    // 0 -> 1 -> ... -> n-1, and back to 0 when closed.
    void Chain(bool closed) {
        for (size_t i = 0; i + 1 < p.size(); ++i) Link(int(i), int(i + 1));
        if (closed) Link(int(p.size()) - 1, 0);
    }
    // Every way point's dir as BuildDir makes it.
    void Dirs() {
        for (RQ_WayPoint* wp : p) wp->BuildDir();
    }
};

// A route object (with the ribbon's mesh components) of the given kind.
inline RQ_AI_Trassa* MakeRoute(eng::World& w, RQ_AI_Trassa::Type type, std::vector<RQ_WayPoint*> entries,
                               bool withMesh = true) {
    // Built inactive so the route's kind is set before it registers, as content does.
    eng::SceneObject* o = w.CreateObject("Route");
    o->SetActive(false);
    if (withMesh) {
        o->AddComponent<eng::MeshFilter>();
        o->AddComponent<eng::MeshRenderer>();
    }
    auto* t = o->AddComponent<RQ_AI_Trassa>();
    t->type = type;
    if (type == RQ_AI_Trassa::Type::Race) {
        t->start_id = entries.empty() ? nullptr : entries.front();
        t->finish_id = entries.size() > 1 ? entries.back() : t->start_id.get();
    } else {
        for (RQ_WayPoint* e : entries) t->traffic_ids.push_back(e);
    }
    o->SetActive(true);
    return t;
}

}  // namespace ai_test
