// Routes: distance labels, blocks, the racer window, the block queries, traffic branch choice and
// the minimap ribbon, on small hand-made graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "ai/AiGraphSupport.h"
#include "ai/RQ_TrafficSpawner.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "support/ExpectMath.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;
using eng::test::ExpectVec;
using Type = RQ_AI_Trassa::Type;

namespace {

// A 200 x 50 m rectangle with a way point every 50 m: a 500 m lap of ten 50 m blocks.
ai_test::Graph Circuit(eng::World& w) {
    ai_test::Graph g(w, {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}, {200, 50}, {150, 50}, {100, 50}, {50, 50}, {0, 50}});
    g.Chain(true);
    g.Dirs();
    return g;
}

std::vector<int> Marked(const RQ_AI_TrassaBlocks& b) {
    std::vector<int> m;
    for (int i = 0; i < b.Count(); ++i)
        if (b.At(i)->is_mark_by_dist_to_player) m.push_back(i);
    return m;
}

}  // namespace

TEST(RQ_AI_Trassa, CircuitLabelsGiveTheLapLengthAtTheStartAndAtTheFinish) {
    eng::test::TestWorld tw;
    ai_test::Graph g = Circuit(tw.world());
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Race, {g.p[0]});
    t->lap_count = 3;
    t->Init();
    EXPECT_FLOAT_EQ(t->all_dist, 500);
    EXPECT_FLOAT_EQ(g.p[0]->dist, 500);
    EXPECT_FLOAT_EQ(g.p[3]->dist, 150);
    EXPECT_FLOAT_EQ(g.p[9]->dist, 450);
    EXPECT_FALSE(t->isSprint());
    // One block per edge; the closing edge links the last block to the first.
    ASSERT_EQ(t->blocks->Count(), 10);
    const RQ_AI_TrassaBlock* first = t->blocks->GetBlock(g.p[0], g.p[1]);
    const RQ_AI_TrassaBlock* last = t->blocks->GetBlock(g.p[9], g.p[0]);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(last->out_blocks, std::vector<RQ_AI_TrassaBlock*>{const_cast<RQ_AI_TrassaBlock*>(first)});
    EXPECT_EQ(first->in_blocks, std::vector<RQ_AI_TrassaBlock*>{const_cast<RQ_AI_TrassaBlock*>(last)});
    // The block leaving the start sits beyond the lap length: its entry carries the lap label.
    EXPECT_NEAR(first->center_dist_of_start, 525, 1e-3f);
    EXPECT_NEAR(first->dist, 50.001f, 1e-4f);
    // Inset twins: 2 m in from each edge on a race route, in no list and without links.
    const RQ_AI_TrassaBlock* second = t->blocks->GetBlock(g.p[1], g.p[2]);
    ASSERT_NE(second->offset, nullptr);
    ExpectVec(second->in_left, {50, 3}, 1e-5f);
    ExpectVec(second->offset->in_left, {50, 1}, 1e-5f);
    ExpectVec(second->offset->in_right, {50, -1}, 1e-5f);
    EXPECT_EQ(second->offset->offset, nullptr);
    EXPECT_TRUE(second->offset->out_blocks.empty());
}

TEST(RQ_AI_Trassa, RacerWindowWrapsOnACircuitAndIsClampedOnASprint) {
    eng::test::TestWorld tw;
    ai_test::Graph g = Circuit(tw.world());
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Race, {g.p[0]});
    t->Init();
    // L = 500, c = 20: a = 420, b = 170; block centres are 75, 125, ... 475 and 525 for the first.
    t->blocks->MarkBlocksByDist(20);
    EXPECT_EQ(Marked(*t->blocks), (std::vector<int>{0, 1, 2, 8, 9}));
    t->blocks->MarkBlocksByDist(250);  // 150 .. 400: no wrap
    EXPECT_EQ(Marked(*t->blocks), (std::vector<int>{3, 4, 5, 6, 7}));

    // A sprint over the first six way points: 250 m, the window kept inside [0, 250].
    eng::test::TestWorld tw2;
    ai_test::Graph s(tw2.world(), {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}, {200, 50}});
    s.Chain(false);
    s.Dirs();
    RQ_AI_Trassa* sprint = ai_test::MakeRoute(tw2.world(), Type::Race, {s.p[0], s.p[5]});
    sprint->Init();
    EXPECT_TRUE(sprint->isSprint());
    EXPECT_FLOAT_EQ(sprint->all_dist, 250);
    EXPECT_FLOAT_EQ(sprint->all_dist, s.p[5]->dist);
    sprint->blocks->MarkBlocksByDist(20);  // 0 .. 170
    EXPECT_EQ(Marked(*sprint->blocks), (std::vector<int>{0, 1, 2}));
    sprint->blocks->MarkBlocksByDist(240);  // 140 .. 250
    EXPECT_EQ(Marked(*sprint->blocks), (std::vector<int>{3, 4}));
}

TEST(RQ_AI_Trassa, TwoEntriesReachingOneEdgeGiveOneBlockLinkedToBoth) {
    eng::test::TestWorld tw;
    // Two roads merge at 2 and go on to 3.
    ai_test::Graph g(tw.world(), {{-10, -10}, {10, -10}, {0, 0}, {0, 20}});
    g.Link(0, 2);
    g.Link(1, 2);
    g.Link(2, 3);
    g.Dirs();
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Traffic, {g.p[0], g.p[1]});
    t->Init();
    ASSERT_EQ(t->blocks->Count(), 3);
    RQ_AI_TrassaBlock* merged = t->blocks->GetBlock(g.p[2], g.p[3]);
    RQ_AI_TrassaBlock* a = t->blocks->GetBlock(g.p[0], g.p[2]);
    RQ_AI_TrassaBlock* b = t->blocks->GetBlock(g.p[1], g.p[2]);
    ASSERT_TRUE(merged && a && b);
    EXPECT_EQ(merged->in_blocks, (std::vector<RQ_AI_TrassaBlock*>{a, b}));
    EXPECT_EQ(a->out_blocks, std::vector<RQ_AI_TrassaBlock*>{merged});
    EXPECT_EQ(b->out_blocks, std::vector<RQ_AI_TrassaBlock*>{merged});
    // Both entries start at 0; the merge point takes the nearer one.
    EXPECT_FLOAT_EQ(g.p[2]->dist, std::sqrt(200.0f));
    EXPECT_NEAR(merged->offset->in_left.x, merged->in_left.x + 1, 1e-5f);  // traffic twins: 1 m in
    // Without entries the route has no blocks and every query comes back empty.
    RQ_AI_Trassa* empty = ai_test::MakeRoute(tw.world(), Type::Traffic, {});
    empty->Init();
    int count = 0;
    bool out = false;
    EXPECT_EQ(empty->blocks->Count(), 0);
    EXPECT_EQ(empty->blocks->UnderBlock(true, {0, 0}, {0, 1}, count, out), nullptr);
    EXPECT_EQ(empty->blocks->GetDistByPos({0, 0}, true), 0);
}

TEST(RQ_AI_Trassa, ZeroLengthBlockHasNoDirectionAndAMillimetreOfLength) {
    eng::test::TestWorld tw;
    ai_test::Graph g(tw.world(), {{5, 5}, {5, 5}});
    g.Link(0, 1);
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Traffic, {g.p[0]});
    t->Init();
    ASSERT_EQ(t->blocks->Count(), 1);
    const RQ_AI_TrassaBlock* b = t->blocks->At(0);
    ExpectVec(b->dir, {0, 0}, 0);
    ExpectVec(b->dir3, {0, 0, 0}, 0);
    EXPECT_FLOAT_EQ(b->dist, 0.001f);
    EXPECT_FLOAT_EQ(b->dist3, 0.001f);
    const eng::Quat r = b->rot;
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
}

TEST(RQ_AI_Trassa, NextForTrafficSkipsStopMarksAndTurningBackUnlessThereIsOnlyOneWay) {
    eng::test::TestWorld tw;
    // From 0 -> 1 a junction at 1: ahead (2), left (3), right (4) and back (5).
    ai_test::Graph g(tw.world(), {{0, 0}, {0, 20}, {0, 40}, {-20, 20}, {20, 20}, {0, 5}, {0, 60}});
    g.Link(0, 1);
    for (int k : {2, 3, 4, 5}) g.Link(1, k);
    g.Link(2, 6);
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Traffic, {g.p[0]});
    t->Init();
    RQ_AI_TrassaBlock* in = t->blocks->GetBlock(g.p[0], g.p[1]);
    std::map<const RQ_WayPoint*, int> picks;
    eng::IntRandom rnd(1234);
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        RQ_AI_TrassaBlock* next = in->NextForTraffic({0, 0, 20}, {0, 0, 1}, rnd);
        ASSERT_NE(next, nullptr);
        ++picks[next->wp_out.get()];
    }
    // The U-turn never; of the three others the first stays with 1/4, the second with 1/4 and the
    // last one wins half of the time.
    EXPECT_EQ(picks.count(g.p[5]), 0u);
    EXPECT_NEAR(picks[g.p[2]] / double(n), 0.25, 0.03);
    EXPECT_NEAR(picks[g.p[3]] / double(n), 0.25, 0.03);
    EXPECT_NEAR(picks[g.p[4]] / double(n), 0.5, 0.03);

    // Stop-marked branches are never taken; with every branch stop-marked there is none.
    g.p[2]->stop = g.p[3]->stop = true;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(in->NextForTraffic({}, {0, 0, 1}, rnd)->wp_out.get(), g.p[4]);
    g.p[4]->stop = true;
    EXPECT_EQ(in->NextForTraffic({}, {0, 0, 1}, rnd), nullptr);
    // A lone successor is taken even when stop-marked or behind the car; none after a dead end.
    RQ_AI_TrassaBlock* ahead = t->blocks->GetBlock(g.p[1], g.p[2]);
    g.p[6]->stop = true;
    EXPECT_EQ(ahead->NextForTraffic({}, {0, 0, -1}, rnd)->wp_out.get(), g.p[6]);
    EXPECT_EQ(ahead->out_blocks[0]->NextForTraffic({}, {0, 0, 1}, rnd), nullptr);
    // Going back: the lone predecessor.
    EXPECT_EQ(ahead->PrevForTraffic({}, {}), in);
}

TEST(RQ_AI_Trassa, BlockQueriesUnderNearestAndDistanceLabels) {
    eng::test::TestWorld tw;
    ai_test::Graph g = Circuit(tw.world());
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Race, {g.p[0]});
    t->Init();
    RQ_AI_TrassaBlocks& b = *t->blocks;
    int count = 0;
    bool out = true;
    // On the first straight, 2 m left of the centre: block 1 (50 .. 100 m).
    RQ_AI_TrassaBlock* u = b.UnderBlock(true, {70, 2}, {1, 0}, count, out);
    EXPECT_EQ(b.IndexOf(u), 1);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(out);
    EXPECT_NEAR(b.GetDistByPos({70, 2}, false), 50 + std::sqrt(400.0f + 4), 1e-3f);
    // Outside every quad: the nearest centre line and the outside flag.
    u = b.UnderBlock(true, {120, -30}, {1, 0}, count, out);
    EXPECT_EQ(b.IndexOf(u), 2);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(out);
    EXPECT_EQ(b.GetDistByPos({120, -30}, false), 0);
    EXPECT_NEAR(b.GetDistByPos({120, -30}, true), 120, 1e-3f);
    // Racers only see their window.
    b.MarkBlocksByDist(20);
    u = b.UnderBlock(false, {120, -30}, {1, 0}, count, out);
    EXPECT_EQ(b.IndexOf(u), 2);
    u = b.UnderBlock(false, {170, 0}, {1, 0}, count, out);
    EXPECT_EQ(b.IndexOf(u), 2);  // block 3 holds the point but lies outside the window
    EXPECT_TRUE(out);
    // Nearest ahead: blocks running against the direction do not count.
    float d = 0;
    u = b.NearByPerpendicular({120, 40}, {-1, 0}, d);
    EXPECT_EQ(b.IndexOf(u), 6);
    EXPECT_NEAR(d, 10, 1e-4f);
    u = b.NearByPerpendicular({120, 40}, {1, 0}, d);
    EXPECT_EQ(b.IndexOf(u), 2);
    EXPECT_NEAR(d, 40, 1e-4f);
    EXPECT_EQ(b.Intersecion({120, 25}), nullptr);
    EXPECT_EQ(b.IndexOf(b.GetBlockByDist(120)), 2);
    EXPECT_FLOAT_EQ(b.GetAllDist(), 10 * 50.001f);
}

TEST(RQ_AI_Trassa, UnderBlockTakesTheBlockThatBestFacesTheWayUnlessItsExitIsStopMarked) {
    eng::test::TestWorld tw;
    // Just past a fork both branches hold the point.
    ai_test::Graph g(tw.world(), {{0, 0}, {0, 20}, {0, 40}, {20, 40}});
    g.Link(0, 1);
    g.Link(1, 2);
    g.Link(1, 3);
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Traffic, {g.p[0]});
    t->Init();
    RQ_AI_TrassaBlocks& b = *t->blocks;
    RQ_AI_TrassaBlock* ahead = b.GetBlock(g.p[1], g.p[2]);
    RQ_AI_TrassaBlock* right = b.GetBlock(g.p[1], g.p[3]);
    struct Case {
        Vec2 dir;
        bool stopAhead;
        RQ_AI_TrassaBlock* want;
    };
    for (Case c : {Case{{0, 1}, false, ahead}, Case{{1, 0}, false, right}, Case{{0, 1}, true, right},
                   Case{{-1, 0}, false, ahead}}) {
        g.p[2]->stop = c.stopAhead;
        int count = 0;
        bool out = true;
        EXPECT_EQ(b.UnderBlock(true, {0.5f, 21}, c.dir, count, out), c.want);
        EXPECT_EQ(count, 2);
        EXPECT_FALSE(out);
    }
}

TEST(RQ_AI_Trassa, PerpendicularStaysBetweenTheBlockEnds) {
    eng::test::TestWorld tw;
    ai_test::Graph g(tw.world(), {{0, 0}, {0, 50}});
    g.Link(0, 1);
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Traffic, {g.p[0]});
    t->Init();
    const RQ_AI_TrassaBlock* b = t->blocks->At(0);
    struct Case {
        Vec2 p, foot;
        float dist, offset, toOut;
    };
    for (Case c : {Case{{2, 20}, {0, 20}, 2, 20, 30}, Case{{0, 60}, {0, 50}, 10, 50, 0}, Case{{3, -4}, {0, 0}, 5, 0, 50}}) {
        ExpectVec(b->Perpendicular(c.p), c.foot, 1e-5f);
        EXPECT_NEAR(b->PerpendicularDist(c.p), c.dist, 1e-5f);
        EXPECT_NEAR(b->GetOffsetByPos(c.p), c.offset, 1e-4f);
        EXPECT_NEAR(b->DistToOut(c.p), c.toOut, 1e-4f);
        EXPECT_EQ(b->DistToIn(c.p), b->DistToOut(c.p));  // kept as it was written
    }
}

TEST(RQ_AI_Trassa, BackwardWalkNeverTakesTheLastOfSeveralPredecessors) {
    eng::test::TestWorld tw;
    // 1 and 2 both lead into 3 -> 4; 0 leads into 1.
    ai_test::Graph g(tw.world(), {{0, -40}, {-10, -20}, {10, -20}, {0, 0}, {0, 20}});
    g.Link(0, 1);
    g.Link(1, 3);
    g.Link(2, 3);
    g.Link(3, 4);
    RQ_AI_Trassa* t = ai_test::MakeRoute(tw.world(), Type::Traffic, {g.p[0], g.p[2]});
    t->Init();
    RQ_AI_TrassaBlock* end = t->blocks->GetBlock(g.p[3], g.p[4]);
    eng::IntRandom rnd(7);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(end->GetMaxBack(rnd), t->blocks->GetBlock(g.p[0], g.p[1]));
}

TEST(RQ_AI_Trassa, InitClearsOnlyTheLabelsItsOwnWalkReaches) {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    // A race template that owns its way points; the race clones it and labels the clone's.
    eng::SceneObject* tmpl = w.CreateTemplate("Circuit");
    std::vector<eng::SceneObject*> objs;
    for (int i = 0; i < 4; ++i) objs.push_back(w.NewObject("WP" + std::to_string(i), tmpl->transform(), true));
    w.FinishBuild(tmpl);
    tmpl->AddComponent<eng::MeshFilter>();
    tmpl->AddComponent<eng::MeshRenderer>();
    auto* race = tmpl->AddComponent<RQ_AI_Trassa>();
    std::vector<RQ_WayPoint*> wps;
    const Vec2 corners[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int i = 0; i < 4; ++i) {
        objs[size_t(i)]->transform()->SetLocalPosition({corners[i].x, 0, corners[i].y});
        wps.push_back(objs[size_t(i)]->AddComponent<RQ_WayPoint>());
    }
    for (size_t i = 0; i < wps.size(); ++i) wps[i]->connect_to.push_back(wps[(i + 1) % wps.size()]);
    race->start_id = race->finish_id = wps[0];
    eng::SceneObject* used = w.Clone(tmpl);
    auto* running = used->GetComponent<RQ_AI_Trassa>();
    running->Init();
    ASSERT_FLOAT_EQ(running->all_dist, 400);
    RQ_WayPoint* clonedStart = running->start_id.get();
    ASSERT_NE(clonedStart, wps[0]);

    // Meanwhile a traffic route over the same streets is initialised.
    ai_test::Graph g(w, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    g.Chain(false);
    g.Add({500, 500})->dist = 77;  // reached by no route
    RQ_AI_Trassa* traffic = ai_test::MakeRoute(w, Type::Traffic, {g.p[1]});
    traffic->Init();
    EXPECT_FLOAT_EQ(g.p[3]->dist, 200);
    EXPECT_FLOAT_EQ(g.p[4]->dist, 77);
    // The race still reads its own labels; the template's were never touched.
    EXPECT_FLOAT_EQ(clonedStart->dist, 400);
    EXPECT_FLOAT_EQ(running->start_id->connect_to[0]->dist, 100);
    EXPECT_EQ(wps[1]->dist, 0);
    EXPECT_NEAR(running->blocks->GetDistByPos({150, 50}, true), 150, 1e-3f);
}

TEST(RQ_AI_Trassa, RoutesRegisterAndTheSpawnerOfTheirKindInitialisesThem) {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    auto spawnerOf = [&w](RQ_ControlArray::Type type) {
        eng::SceneObject* o = w.CreateObject("Spawner");
        o->SetActive(false);
        auto* s = o->AddComponent<RQ_TrafficSpawner>();
        s->type = type;
        o->SetActive(true);
        return eng::Ref<RQ_TrafficSpawner>(s);
    };
    eng::Ref<RQ_TrafficSpawner> sp = spawnerOf(RQ_ControlArray::Type::Car);
    ASSERT_EQ(RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Car), sp.get());
    EXPECT_EQ(RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Human), nullptr);
    EXPECT_EQ(RQ_TrafficSpawner::GetMinDist(RQ_ControlArray::Type::Car), 15);
    EXPECT_EQ(RQ_TrafficSpawner::GetMinDist(RQ_ControlArray::Type::Human), 30);
    {
        // A second spawner of one kind reports itself and goes.
        eng::LogCapture log;
        eng::Ref<RQ_TrafficSpawner> twice = spawnerOf(RQ_ControlArray::Type::Car);
        tw.Step();
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "TrafficSpawner by type Car already created"));
        EXPECT_FALSE(twice);
        EXPECT_EQ(RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type::Car), sp.get());
    }

    ai_test::Graph g(w, {{0, 0}, {0, 30}, {30, 30}});
    g.Chain(false);
    RQ_AI_Trassa* traffic = ai_test::MakeRoute(w, Type::Traffic, {g.p[0]});
    eng::Ref<RQ_AI_Trassa> race = ai_test::MakeRoute(w, Type::Race, {g.p[0], g.p[2]});
    EXPECT_EQ(traffic->spawnType, RQ_ControlArray::Type::Car);
    EXPECT_EQ(race->spawnType, RQ_ControlArray::Type::None);
    EXPECT_FALSE(traffic->object()->GetComponent<eng::MeshRenderer>()->enabled());  // hidden in play
    tw.Step();
    EXPECT_EQ(sp->FirstTrassa(), traffic);
    EXPECT_EQ(sp->trasses.size(), 1u);
    EXPECT_EQ(traffic->blocks->Count(), 2);
    EXPECT_EQ(race->blocks->Count(), 0);  // waits for a race
    sp->AddTrassaIfNeed(traffic);         // adopted once
    EXPECT_EQ(sp->trasses.size(), 1u);
    auto live = [] { return std::count_if(RQ_AI_Trassa::trasses.begin(), RQ_AI_Trassa::trasses.end(), [](auto& r) { return bool(r); }); };
    EXPECT_EQ(live(), 2);
    race->DestroySelf();
    tw.Step();
    EXPECT_EQ(live(), 1);
    EXPECT_FALSE(race);
}

TEST(RQ_AI_Trassa, MinimapRibbonCoversEveryEdgeOnTheMapLayer) {
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    ai_test::Graph g(w, {{0, 0}, {0, 40}, {30, 40}}, 2);
    g.Chain(false);
    g.Dirs();
    for (RQ_WayPoint* p : g.p) p->transform()->SetPosition(p->GetPosW() + Vec3(0, 7, 0));
    RQ_AI_Trassa* t = ai_test::MakeRoute(w, Type::Race, {g.p[0], g.p[2]});
    t->transform()->SetPosition({5, 5, 5});
    t->Init();
    t->ShowMeshForMiniMap();
    EXPECT_EQ(t->object()->layer(), eng::Layers::NameToLayer("MiniMap"));
    EXPECT_TRUE(t->object()->GetComponent<eng::MeshRenderer>()->enabled());
    EXPECT_FALSE(t->HideMeshInGame);
    const auto& mesh = t->object()->GetComponent<eng::MeshFilter>()->mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "Generated");
    // Two edges and one spare quad for the entry, which stays zero.
    ASSERT_EQ(mesh->VertexCount(), 12);
    ASSERT_EQ(mesh->Triangles().size(), 18u);
    ExpectVec(mesh->vertices[0], {-2, 0.4f, 0}, 1e-5f);  // left edge at the first way point
    ExpectVec(mesh->vertices[1], {2, 0.4f, 0}, 1e-5f);
    ExpectVec(mesh->vertices[8], {}, 0);
    EXPECT_EQ(std::vector<uint32_t>(mesh->Triangles().begin(), mesh->Triangles().begin() + 6),
              (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));
    // Facing up, and the route's transform back at the origin since the vertices are world points.
    EXPECT_GT(eng::Vec3::Cross(mesh->vertices[2] - mesh->vertices[0], mesh->vertices[1] - mesh->vertices[0]).y, 0);
    ExpectVec(t->transform()->position(), {}, 0);

    // Without its mesh components a route cannot be shown.
    struct Case {
        bool filter, renderer;
        const char* message;
    };
    for (Case c : {Case{false, true, "For show trassa, need add mesh filter for obj"},
                   Case{true, false, "For show trassa, need add mesh renderer for obj"}}) {
        RQ_AI_Trassa* bare = ai_test::MakeRoute(w, Type::Race, {g.p[0], g.p[2]}, false);
        if (c.filter) bare->object()->AddComponent<eng::MeshFilter>();
        if (c.renderer) bare->object()->AddComponent<eng::MeshRenderer>();
        try {
            bare->ShowMeshForMiniMap();
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
