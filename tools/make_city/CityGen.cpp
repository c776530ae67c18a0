// The city generator. A 10 x 10 grid of blocks between 11 x 11 two-way streets (two lanes each way,
// 120 m apart), sidewalks with kerbs, buildings round every block, a park, a plaza with ramps,
// walls round three sides and water along the east, street lights, parking spots, start and
// hospital markers, the home-garage site and two car-shop spots, a circuit and a sprint, a car
// traffic network over every lane and a pedestrian network over the sidewalks and crossings.
//
// Way points get their across-the-road direction here, from RQ_WayPoint::BuildDir run over the
// same graph in a scratch world.
#include "CityGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "SceneXml.h"
#include "Textures.h"
#include "ai/RQ_WayPoint.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

namespace citygen {

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr int kN = 10;               // blocks along each side
constexpr float kPitch = 120;        // street to street, metres
constexpr float kHalf = 600;         // the outer streets run at +-600 m
constexpr float kRoad = 7;           // carriageway half-width (two 3.5 m lanes each way)
constexpr float kWalk = 4;           // sidewalk width
constexpr float kKerb = 0.15f;       // sidewalk height above the road
constexpr float kSlab = kPitch - 2 * kRoad;   // a block with its sidewalks: 106 m
constexpr float kLot = (kSlab - 2 * kWalk) / 4;  // four building lots along each side
constexpr float kLane[2] = {1.75f, 5.25f};    // inner and outer lane centres from the centre line
constexpr float kEdge = kHalf + kRoad + kWalk;  // outer edge of the outer sidewalks: 611 m

float C(int i) { return -kHalf + kPitch * float(i); }

// Facade sizes and tints (materials "CityFacade<F>x<H><tint>").
constexpr int kFootprints[2] = {16, 20};
constexpr int kHeights[5] = {9, 15, 21, 30, 42};
constexpr const char* kTintNames[3] = {"a", "b", "c"};
const eng::Color kTints[3] = {{0.93f, 0.85f, 0.7f, 1}, {0.8f, 0.52f, 0.42f, 1}, {0.72f, 0.76f, 0.82f, 1}};

struct Rng {
    std::mt19937 g;
    explicit Rng(uint32_t s) : g(s) {}
    int Int(int n) { return int(g() % uint32_t(n)); }
    float Unit() { return float(g() % 1000000u) / 1000000.0f; }
    bool Chance(float p) { return Unit() < p; }
    float Range(float a, float b) { return a + (b - a) * Unit(); }
};

std::string Fmt(const char* f, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// ---- way-point networks -------------------------------------------------------------------------

struct Wp {
    Node* node;
    std::string path;   // reference text: scene path of the way point
    std::string group;  // path of its parent
    Vec3 pos;
    float radius;
    std::vector<int> next;
    bool stop = false;
};

struct Net {
    std::vector<Wp> wps;
    int Add(Node& group, const std::string& groupPath, const std::string& name, Vec3 pos, float radius) {
        Node& n = group.Child(name);
        n.pos = pos;
        wps.push_back({&n, groupPath + "/" + name, groupPath, pos, radius, {}});
        return int(wps.size()) - 1;
    }
    void Link(int a, int b) {
        if (std::find(wps[size_t(a)].next.begin(), wps[size_t(a)].next.end(), b) == wps[size_t(a)].next.end())
            wps[size_t(a)].next.push_back(b);
    }
};

// Every group sits at the origin, so a way point's local position is its world position.
void WriteWayPoints(std::vector<Net*> nets) {
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.manualClock = true;
    eng::Engine engine(cfg);
    eng::World& w = engine.world();
    RQ_WayPoint::allWayPoints.clear();
    std::map<std::string, eng::SceneObject*> groups;
    std::vector<std::vector<RQ_WayPoint*>> made(nets.size());
    for (size_t k = 0; k < nets.size(); ++k)
        for (const Wp& p : nets[k]->wps) {
            eng::SceneObject*& g = groups[p.group];
            if (!g) g = w.CreateObject(p.group);
            eng::SceneObject* o = w.CreateObject(p.path, g->transform());
            o->transform()->SetPosition(p.pos);
            auto* c = o->AddComponent<RQ_WayPoint>();
            c->radius = p.radius;
            made[k].push_back(c);
        }
    for (size_t k = 0; k < nets.size(); ++k)
        for (size_t i = 0; i < nets[k]->wps.size(); ++i)
            for (int n : nets[k]->wps[i].next) made[k][i]->connect_to.push_back(made[k][size_t(n)]);
    RQ_WayPoint::UpAllDirs();
    for (size_t k = 0; k < nets.size(); ++k)
        for (size_t i = 0; i < nets[k]->wps.size(); ++i) {
            const Wp& p = nets[k]->wps[i];
            std::string links;
            for (int n : p.next) links += (links.empty() ? "" : ";") + nets[k]->wps[size_t(n)].path;
            Comp& c = p.node->Add("RQ_WayPoint");
            c.Set("radius", p.radius).Set("dir", Exact(made[k][i]->dir));
            if (!links.empty()) c.Set("connect_to", links);
            if (p.stop) c.Set("stop", true);
        }
    RQ_WayPoint::allWayPoints.clear();
}

// ---- the city -----------------------------------------------------------------------------------

class City {
public:
    explicit City(uint32_t seed) : rnd_(seed) {}

    std::string Scene();
    std::vector<std::pair<std::string, std::string>> Materials() const;

private:
    enum class Use { Buildings, Parking, Park, Plaza };
    struct Lane {
        int j, x;           // entry and exit way points
        Vec2 heading;
        int from[2], to[2];  // junctions at its two ends
        int k;              // 0 inner, 1 outer
    };

    Use BlockUse(int bi, int bj) const;
    void Environment();
    void Managers();
    void Streets();
    void Blocks();
    void BuildingBlock(Node& block, int bi, int bj, Vec3 centre, bool parking);
    void Park(Node& block, Vec3 centre);
    void Plaza(Node& block, Vec3 centre);
    void Edges();
    void Lights();
    void Traffic();
    void Pedestrians();
    void Races();
    void RaceRoute(Node& races, const std::string& name, const std::vector<std::pair<int, int>>& junctions,
                   bool closed, int laps, const std::vector<int>& checkpoints);
    void Markers();
    Node& Root(const std::string& name, const std::string& comment = {}) {
        roots_.emplace_back();
        roots_.back().name = name;
        roots_.back().comment = comment;
        return roots_.back();
    }
    Node& Slab(Node& parent, const std::string& name, Vec3 pos, float sx, float sz, const std::string& material,
               const std::string& physic);
    static Vec3 Local(Vec3 world, Vec3 origin) { return world - origin; }

    Rng rnd_;
    std::deque<Node> roots_;
    std::vector<std::pair<int, int>> facades_;  // (footprint, height) used, for the materials
    Net traffic_, walk_;
    std::vector<Net*> raceNets_;
    std::deque<Net> raceStore_;
    // Special places.
    const std::pair<int, int> park_{2, 6}, plaza_{7, 2}, garage_{1, 4};
    const std::pair<int, int> hospitals_[2] = {{3, 7}, {7, 4}};
    const std::pair<int, int> shops_[2] = {{5, 8}, {8, 5}};
};

City::Use City::BlockUse(int bi, int bj) const {
    const std::pair<int, int> b{bi, bj};
    if (b == park_) return Use::Park;
    if (b == plaza_) return Use::Plaza;
    const bool special = b == garage_ || b == hospitals_[0] || b == hospitals_[1] || b == shops_[0] || b == shops_[1];
    if (!special && (bi * 3 + bj) % 4 == 1) return Use::Parking;
    return Use::Buildings;
}

void City::Environment() {
    Node& env = Root("Environment", "Daylight; the fog closes the view where the far streets are culled.");
    env.Add("Environment")
        .Set("ambientLight", std::string("0.36 0.38 0.42"))
        .Set("fog", true)
        .Set("fogMode", std::string("Linear"))
        .Set("fogColor", std::string("0.45 0.62 0.85 1"))
        .Set("fogStartDistance", 160.0f)
        .Set("fogEndDistance", 470.0f)
        .Set("skyColor", std::string("0.35 0.55 0.85"))
        .Set("horizonColor", std::string("0.45 0.62 0.85"));
    Node& sun = Root("Sun");
    sun.rot = {50, -30, 0};
    // No shadow map: on the software driver its taps would cost a fifth of every street-level frame.
    sun.Add("Light").Set("type", std::string("Directional")).Set("color", std::string("1 0.97 0.9")).Set("intensity", 1.05f);
}

void City::Managers() {
    Node& m = Root("City Managers", "Surfaces, car data, collision voices, spawn parents, the actor pools and the traffic spawners.");
    Node& surfaces = m.Child("Surfaces");
    struct Surface {
        const char* name;
        const char* friction;
        const char* particles;
        bool paintAllTime;
        const char* sled;
        float sledWidth;
        bool footDefault;
        float stepVolume, stepPitch;
    };
    for (const Surface& s : {Surface{"Asphalt", "0 1; 0.5 0.95; 2 0.85", "TyreSmoke", false, "TireSled", 0, true, 0.6f, 1},
                             Surface{"Concrete", "0 1; 0.5 0.95; 2 0.88", "TyreSmoke", false, "TireSled", 0, false, 0.6f, 1.1f},
                             Surface{"Grass", "0 0.5; 0.5 0.45; 2 0.4", "DirtDust", true, "DirtSled", 0.3f, false, 0.4f, 0.75f}}) {
        const std::string name = std::string("Surface ") + s.name;
        Node& n = surfaces.Child(name);
        std::string wheel = std::string("<wheel Friction=\"") + s.friction + "\" ParticlesAndSound=\"" + s.particles + "\"" +
                            (s.paintAllTime ? " SledAllTimePaint=\"true\"" : "") + " SledMat=\"" + s.sled +
                            "\" SledAddWidth=\"" + Num(s.sledWidth) + "\"/>";
        wheel += std::string("<foot") + (s.footDefault ? " isDefault=\"true\"" : "") + " sounds=\"City Managers/Surfaces/" +
                 name + "/Step\"/>";
        n.Add("RQ_PhysicMaterialData").Set("mat", std::string(s.name)).inner = wheel;
        // The footsteps heard on this surface.
        n.Child("Step").Add("AudioSource").Set("clip", std::string("footstep")).Set("volume", s.stepVolume)
            .Set("pitch", s.stepPitch).Set("spatialBlend", 1.0f).Set("maxDistance", 30.0f);
    }
    m.Child("CarData").Add("RQ_CarData").Set("DefEngine", std::string("DefEngine"))
        .Set("impactParticles", std::string("ImpactSparksSmall;ImpactSparksMedium;ImpactSparksBig"));
    Node& voices = m.Child("CollisionSounds");
    for (int i = 1; i <= 4; ++i) {
        Node& v = voices.Child("Voice " + std::to_string(i));
        v.Add("AudioSource").Set("clip", std::string("impact")).Set("volume", 0.9f).Set("spatialBlend", 1.0f).Set("maxDistance", 80.0f);
        v.Add("RQ_CarSoundCollision");
    }
    Node& created = m.Child("Created");
    created.Add("RQ_Created")
        .Set("Sleds", std::string("City Managers/Created/Sleds"))
        .Set("WeaponeItems", std::string("City Managers/Created/WeaponeItems"))
        .Set("Cars", std::string("City Managers/Created/Cars"))
        .Set("Humans", std::string("City Managers/Created/Humans"));
    for (const char* c : {"Sleds", "WeaponeItems", "Cars", "Humans"}) created.Child(c);
    m.Child("Car Pool").Add("RQ_ControlArray").Set("type", std::string("Car")).Set("controls", std::string("Saloon;Hatch;Van"));
    m.Child("Human Pool").Add("RQ_ControlArray").Set("type", std::string("Human")).Set("controls", std::string("Person;PersonBlond;PersonGrey"));
    m.Child("Car Traffic").Add("RQ_TrafficSpawner").Set("type", std::string("Car")).Set("MaxCount", 8).Set("MinDist", 60.0f);
    m.Child("Pedestrian Traffic").Add("RQ_TrafficSpawner").Set("type", std::string("Human")).Set("MaxCount", 12).Set("MinDist", 15.0f);
}

Node& City::Slab(Node& parent, const std::string& name, Vec3 pos, float sx, float sz, const std::string& material,
                 const std::string& physic) {
    // A raised surface: its top at kerb height, its sides the kerbs (the box is the collider too).
    Node& n = parent.Child(name);
    n.layer = "Static";
    n.pos = pos + Vec3(0, kKerb / 2, 0);
    const std::string mesh = "box " + Num(sx) + " " + Num(kKerb) + " " + Num(sz);
    n.Mesh(mesh, material, false);
    n.Add("MeshCollider").Set("mesh", mesh).Set("material", physic);
    return n;
}

void City::Streets() {
    Node& streets = Root("Streets", "Road segments between junctions (asphalt with the lane markings) and junction squares.");
    const std::string seg = "plane " + Num(kSlab) + " " + Num(2 * kRoad) + " 8 1";
    const std::string box = "plane " + Num(2 * kRoad) + " " + Num(2 * kRoad) + " 1 1";
    for (int line = 0; line <= kN; ++line)
        for (int s = 0; s < kN; ++s)
            for (int axis = 0; axis < 2; ++axis) {
                Node& n = streets.Child(Fmt(axis == 0 ? "EW%02d_%02d" : "NS%02d_%02d", line, s));
                n.layer = "Static";
                const float along = C(s) + kPitch / 2;
                n.pos = axis == 0 ? Vec3(along, 0, C(line)) : Vec3(C(line), 0, along);
                if (axis == 1) n.rot = {0, 90, 0};
                n.Mesh(seg, "CityRoad", false);
                n.Add("MeshCollider").Set("mesh", seg).Set("material", std::string("Asphalt"));
            }
    for (int j = 0; j <= kN; ++j)
        for (int i = 0; i <= kN; ++i) {
            Node& n = streets.Child(Fmt("Junction %02d_%02d", i, j));
            n.layer = "Static";
            n.pos = {C(i), 0, C(j)};
            n.Mesh(box, "CityJunction", false);
            n.Add("MeshCollider").Set("mesh", box).Set("material", std::string("Asphalt"));
        }
}

void City::Blocks() {
    Node& blocks = Root("Blocks", "Each block: its paved slab (sidewalks and yards, kerbs round it) and what stands on it.");
    for (int bj = 0; bj < kN; ++bj)
        for (int bi = 0; bi < kN; ++bi) {
            Node& b = blocks.Child(Fmt("Block %02d_%02d", bi, bj));
            const Vec3 centre{C(bi) + kPitch / 2, 0, C(bj) + kPitch / 2};
            b.pos = centre;
            const Use use = BlockUse(bi, bj);
            if (use == Use::Park) Park(b, centre);
            else if (use == Use::Plaza) Plaza(b, centre);
            else BuildingBlock(b, bi, bj, centre, use == Use::Parking);
        }
}

void City::BuildingBlock(Node& block, int bi, int bj, Vec3 centre, bool parking) {
    Slab(block, "Ground", {}, kSlab, kSlab, "CitySidewalk", "Concrete");
    const float dist = std::max(std::fabs(centre.x), std::fabs(centre.z)) / kHalf;  // 0 downtown .. 1 at the edge
    const int lift = dist < 0.3f ? 2 : (dist < 0.65f ? 1 : 0);
    const std::pair<int, int> here{bi, bj};
    int n = 0;
    for (int ly = 0; ly < 4; ++ly)
        for (int lx = 0; lx < 4; ++lx) {
            const bool perimeter = lx == 0 || lx == 3 || ly == 0 || ly == 3;
            const Vec3 lot{-kSlab / 2 + kWalk + kLot * (lx + 0.5f), 0, -kSlab / 2 + kWalk + kLot * (ly + 0.5f)};
            // Special lots: on the south side, second from the west.
            if (lx == 1 && ly == 0) {
                if (here == hospitals_[0] || here == hospitals_[1]) {
                    Node& h = block.Child(here == hospitals_[0] ? "Hospital North" : "Hospital South");
                    h.layer = "Static";
                    h.pos = lot + Vec3(0, kKerb + 10.5f, 0);
                    h.Mesh("box 22 21 22", "CityHospital");
                    h.Add("BoxCollider").Set("size", Vec3(22, 21, 22));
                    Node& roof = h.Child("Roof");
                    roof.layer = "Static";
                    roof.pos = {0, 10.75f, 0};
                    roof.Mesh("box 22.6 0.5 22.6", "CityRoof");
                    continue;
                }
                if (here == garage_) {
                    Node& g = block.Child("Home Garage");
                    g.comment = "The home-garage site: the garage, its door and the spot in front of it.";
                    g.pos = lot + Vec3(0, kKerb, 0);
                    Node& shed = g.Child("Garage");
                    shed.layer = "Static";
                    shed.pos = {0, 2.5f, 3};
                    shed.Mesh("box 9 5 12", "CityGarage");
                    shed.Add("BoxCollider").Set("size", Vec3(9, 5, 12));
                    g.Child("Entrance").pos = {0, 0, -3.5f};
                    continue;
                }
                for (int s = 0; s < 2; ++s)
                    if (here == shops_[s]) {
                        Node& shop = block.Child("Car Shop " + std::to_string(s + 1));
                        shop.comment = "A car-shop spot: the car shown on its stand.";
                        shop.pos = lot + Vec3(0, kKerb, 0);
                        Node& stand = shop.Child("mesh");
                        stand.layer = "Static";
                        stand.pos = {0, 0.15f, 0};
                        stand.Mesh("cylinder 3.5 0.3 24", "CityShowroom");
                        stand.Add("BoxCollider").Set("size", Vec3(5, 0.3f, 5));
                        Node& pos = shop.Child("CarPos");
                        pos.pos = {0, 0.3f, 0};
                        pos.rot = {0, 180, 0};
                        n = -1000;  // marks the lot as used
                    }
                if (n < 0) {
                    n = 0;
                    continue;
                }
            }
            if (!perimeter) continue;
            // Parking blocks keep the middle of their south side open as the way in.
            if (parking && ly == 0 && lx == 2) continue;
            if (!rnd_.Chance(0.88f)) continue;
            const int f = kFootprints[rnd_.Int(2)];
            const int h = kHeights[std::min(4, rnd_.Int(3) + lift)];
            const int tint = rnd_.Int(3);
            if (std::find(facades_.begin(), facades_.end(), std::pair<int, int>{f, h}) == facades_.end()) facades_.push_back({f, h});
            Node& b = block.Child("Building " + std::to_string(++n));
            b.layer = "Static";
            const float jx = rnd_.Range(-1.5f, 1.5f), jz = rnd_.Range(-1.5f, 1.5f);
            b.pos = lot + Vec3(jx, kKerb + h / 2.0f, jz);
            const std::string size = Num(float(f)) + " " + Num(float(h)) + " " + Num(float(f));
            b.Mesh("box " + size, Fmt("CityFacade%dx%d", f, h) + kTintNames[tint]);
            b.Add("BoxCollider").Set("size", Vec3(float(f), float(h), float(f)));
            Node& roof = b.Child("Roof");
            roof.layer = "Static";
            roof.pos = {0, h / 2.0f + 0.25f, 0};
            roof.Mesh("box " + Num(f + 0.6f) + " 0.5 " + Num(f + 0.6f), "CityRoof");
        }
    if (!parking) return;
    // Parking spots in the yard, each with its price range.
    Node& spots = block.Child("Parking");
    const std::pair<int, int> ranges[] = {{0, 0}, {5, 15}, {10, 20}, {8, 30}, {0, 0}};
    for (int s = 0; s < 4; ++s) {
        Node& p = spots.Child("Spot " + std::to_string(s + 1));
        p.pos = {-15.0f + 10.0f * s, kKerb, -6};
        p.rot = {0, s % 2 ? 180.0f : 0.0f, 0};
        auto [minK, maxK] = ranges[rnd_.Int(5)];
        Comp& c = p.Add("RQ_Spawn");
        if (maxK > 0) c.Set("minK", minK).Set("maxK", maxK);
    }
}

void City::Park(Node& block, Vec3 centre) {
    block.comment = "The park: grass, trees, benches, bins and a fence along its north side.";
    Slab(block, "Ground", {}, kSlab, kSlab, "CityGrass", "Grass");
    Node& trees = block.Child("Trees");
    for (int ty = 0; ty < 5; ++ty)
        for (int tx = 0; tx < 5; ++tx) {
            if ((tx + ty) % 3 == 0) continue;
            Node& t = trees.Child("Tree " + std::to_string(ty * 5 + tx + 1));
            t.templateName = "Tree";
            t.pos = {-40.0f + 20.0f * tx + rnd_.Range(-4, 4), kKerb, -40.0f + 20.0f * ty + rnd_.Range(-4, 4)};
            t.rot = {0, rnd_.Range(0, 360), 0};
        }
    Node& benches = block.Child("Benches");
    for (int i = 0; i < 6; ++i) {
        Node& b = benches.Child("Bench " + std::to_string(i + 1));
        b.templateName = "Bench";
        b.pos = {-25.0f + 10.0f * i, kKerb, 0};
        b.rot = {0, i % 2 ? 180.0f : 0.0f, 0};
    }
    Node& bins = block.Child("Bins");
    for (int i = 0; i < 4; ++i) {
        Node& b = bins.Child("Bin " + std::to_string(i + 1));
        b.templateName = "Bin";
        b.pos = {-30.0f + 20.0f * i, kKerb, 3};
    }
    Node& fence = block.Child("Fence");
    for (int i = 0; i < 36; ++i) {
        Node& f = fence.Child("Fence " + std::to_string(i + 1));
        f.templateName = "Fence";
        f.pos = {-45.0f + 2.5f * (i + 0.5f), kKerb, kSlab / 2 - kWalk - 1};
    }
    (void)centre;
}

void City::Plaza(Node& block, Vec3 centre) {
    block.comment = "The plaza: open asphalt with two ramps, concrete walls and bollards.";
    Slab(block, "Ground", {}, kSlab, kSlab, "CityJunction", "Asphalt");
    struct Ramp {
        Vec3 pos;
        float yaw;
    };
    int k = 0;
    for (Ramp r : {Ramp{{-20, 0, -10}, 0}, Ramp{{25, 0, 15}, 90}}) {
        Node& n = block.Child("Ramp " + std::to_string(++k));
        n.layer = "Static";
        n.pos = r.pos + Vec3(0, kKerb + 1.0f, 0);
        n.rot = {-10, r.yaw, 0};
        n.Mesh("box 8 0.4 12", "CityRamp");
        n.Add("BoxCollider").Set("size", Vec3(8, 0.4f, 12));
    }
    k = 0;
    for (Vec3 p : {Vec3{-30, 0, 30}, Vec3{0, 0, 35}, Vec3{30, 0, -30}}) {
        Node& n = block.Child("Wall " + std::to_string(++k));
        n.layer = "Static";
        n.pos = p + Vec3(0, kKerb + 0.6f, 0);
        n.rot = {0, k * 30.0f, 0};
        n.Mesh("box 12 1.2 0.8", "CityWall");
        n.Add("BoxCollider").Set("size", Vec3(12, 1.2f, 0.8f));
    }
    Node& bollards = block.Child("Bollards");
    for (int i = 0; i < 10; ++i) {
        Node& b = bollards.Child("Bollard " + std::to_string(i + 1));
        b.templateName = "Bollard";
        b.pos = {-45.0f + 10.0f * i, kKerb, -kSlab / 2 + kWalk + 0.5f};
    }
    (void)centre;
}

void City::Edges() {
    Node& edges = Root("City Edges", "Outer sidewalks, the walls round the north, west and south, the quay and the water to the east.");
    // Outer sidewalks in pieces of about a hundred metres.
    const int pieces = 12;
    const float longSide = 2 * kEdge;
    const float pieceLen = longSide / pieces;
    for (int side = 0; side < 4; ++side)
        for (int p = 0; p < pieces; ++p) {
            const float along = -kEdge + pieceLen * (p + 0.5f);
            const float across = kHalf + kRoad + kWalk / 2;
            Vec3 pos;
            float sx, sz;
            // North/south strips stop at the east/west strips.
            if (side < 2) {
                const float len = 2 * (kHalf + kRoad) / pieces;
                pos = {-(kHalf + kRoad) + len * (p + 0.5f), 0, side == 0 ? across : -across};
                sx = len;
                sz = kWalk;
            } else {
                pos = {side == 2 ? across : -across, 0, along};
                sx = kWalk;
                sz = pieceLen;
            }
            Slab(edges, Fmt("Sidewalk %d_%02d", side, p), pos, sx, sz, "CitySidewalk", "Concrete");
        }
    // Walls on three sides.
    for (int side = 0; side < 3; ++side)
        for (int p = 0; p < pieces; ++p) {
            Node& w = edges.Child(Fmt("Wall %d_%02d", side, p));
            w.layer = "Static";
            const float along = -kEdge + pieceLen * (p + 0.5f);
            const float at = kEdge + 0.5f;
            w.pos = side == 0 ? Vec3(along, 1.5f, at) : (side == 1 ? Vec3(along, 1.5f, -at) : Vec3(-at, 1.5f, along));
            const Vec3 size = side < 2 ? Vec3(pieceLen, 3, 1) : Vec3(1, 3, pieceLen);
            w.Mesh("box " + Vec(size), "CityWall");
            w.Add("BoxCollider").Set("size", size);
        }
    // The quay face, the water and the harbour floor.
    for (int p = 0; p < pieces; ++p) {
        Node& q = edges.Child(Fmt("Quay %02d", p));
        q.layer = "Static";
        q.pos = {kEdge + 0.5f, (kKerb - 8) / 2, -kEdge + pieceLen * (p + 0.5f)};
        const Vec3 size{1, 8 + kKerb, pieceLen};
        q.Mesh("box " + Vec(size), "CityWall");
        q.Add("BoxCollider").Set("size", size);
    }
    Node& water = edges.Child("Water");
    water.layer = "Water";
    water.pos = {kEdge + 1 + 150, -1.5f, 0};
    water.Mesh("plane 300 " + Num(longSide + 600) + " 6 28", "CityWater", false);
    water.Add("RQ_WaterSettings");
    for (int p = 0; p < 4; ++p) {
        Node& bed = edges.Child(Fmt("Harbour Floor %d", p));
        bed.layer = "Static";
        bed.pos = {kEdge + 1 + 150, -8, -kEdge + longSide / 4 * (p + 0.5f)};
        const std::string mesh = "plane 300 " + Num(longSide / 4) + " 12 12";
        bed.Mesh(mesh, "CitySeabed", false);
        bed.Add("MeshCollider").Set("mesh", mesh).Set("material", std::string("Grass"));
    }
}

void City::Lights() {
    Node& lights = Root("Street Lights", "Lamps on the sidewalks, two per street segment, facing the road.");
    int n = 0;
    for (int line = 0; line <= kN; ++line)
        for (int s = 0; s < kN; ++s)
            for (int axis = 0; axis < 2; ++axis)
                for (int side = 0; side < 2; ++side) {
                    const float along = C(s) + kRoad + kSlab * (side == 0 ? 1.0f / 3 : 2.0f / 3);
                    const float off = (kRoad + 0.6f) * (side == 0 ? -1 : 1);
                    Node& l = lights.Child("Lamp " + std::to_string(++n));
                    l.templateName = "StreetLamp";
                    // The lamp's arm (its +z) reaches over the road.
                    if (axis == 0) {
                        l.pos = {along, kKerb, C(line) + off};
                        l.rot = {0, side == 0 ? 0.0f : 180.0f, 0};
                    } else {
                        l.pos = {C(line) + off, kKerb, along};
                        l.rot = {0, side == 0 ? 90.0f : -90.0f, 0};
                    }
                }
    // A bin at one corner of every block.
    Node& bins = Root("Bins");
    n = 0;
    for (int bj = 0; bj < kN; ++bj)
        for (int bi = 0; bi < kN; ++bi) {
            Node& b = bins.Child("Bin " + std::to_string(++n));
            b.templateName = "Bin";
            b.pos = {C(bi + 1) - kRoad - 1.2f, kKerb, C(bj + 1) - kRoad - 3.0f};
        }
}

void City::Traffic() {
    Node& route = Root("Traffic Network", "Every lane of every street, linked across the junctions: straight on into either lane, right from the outer lane, left from the inner one.");
    Comp& trassa = route.Add("RQ_AI_Trassa");
    trassa.Set("type", std::string("Traffic"));
    std::vector<Lane> lanes;
    for (int line = 0; line <= kN; ++line)
        for (int s = 0; s < kN; ++s)
            for (int axis = 0; axis < 2; ++axis) {
                const std::string gname = Fmt(axis == 0 ? "EW%02d_%02d" : "NS%02d_%02d", line, s);
                Node& g = route.Child(gname);
                const std::string gpath = "Traffic Network/" + gname;
                for (int dirSign : {1, -1})
                    for (int k = 0; k < 2; ++k) {
                        // Right-hand traffic: the lanes of a direction lie to its right.
                        const Vec2 h = axis == 0 ? Vec2(float(dirSign), 0) : Vec2(0, float(dirSign));
                        const Vec2 right{h.y, -h.x};
                        const Vec2 centre = axis == 0 ? Vec2(0, C(line)) : Vec2(C(line), 0);
                        const float a0 = C(s) + kRoad, a1 = C(s + 1) - kRoad;
                        const float start = dirSign > 0 ? a0 : a1, end = dirSign > 0 ? a1 : a0;
                        auto at = [&](float along) {
                            Vec2 p = centre + right * kLane[k];
                            if (axis == 0) p.x = along;
                            else p.y = along;
                            return Vec3(p.x, 0, p.y);
                        };
                        const char* names[2][2] = {{"E", "W"}, {"N", "S"}};
                        const std::string ln = std::string(names[axis][dirSign > 0 ? 0 : 1]) + std::to_string(k + 1);
                        const float step = 3.0f * float(dirSign);
                        Lane lane;
                        lane.j = traffic_.Add(g, gpath, ln + "J", at(start), 1.75f);
                        const int a = traffic_.Add(g, gpath, ln + "A", at(start + step), 1.75f);
                        const int b = traffic_.Add(g, gpath, ln + "B", at(end - step), 1.75f);
                        lane.x = traffic_.Add(g, gpath, ln + "X", at(end), 1.75f);
                        traffic_.Link(lane.j, a);
                        traffic_.Link(a, b);
                        traffic_.Link(b, lane.x);
                        lane.heading = h;
                        const int s0 = dirSign > 0 ? s : s + 1, s1 = dirSign > 0 ? s + 1 : s;
                        if (axis == 0) {
                            lane.from[0] = s0, lane.from[1] = line, lane.to[0] = s1, lane.to[1] = line;
                        } else {
                            lane.from[0] = line, lane.from[1] = s0, lane.to[0] = line, lane.to[1] = s1;
                        }
                        lane.k = k;
                        lanes.push_back(lane);
                    }
            }
    // Junctions.
    std::map<std::pair<int, int>, std::vector<const Lane*>> out;
    for (const Lane& l : lanes) out[{l.from[0], l.from[1]}].push_back(&l);
    auto same = [](Vec2 a, Vec2 b) { return Vec2::Dot(a, b) > 0.99f; };
    for (const Lane& in : lanes) {
        const auto& exits = out[{in.to[0], in.to[1]}];
        const Vec2 h = in.heading, right{h.y, -h.x}, left{-h.y, h.x};
        auto find = [&](Vec2 heading, int k) -> const Lane* {
            for (const Lane* o : exits)
                if (o->k == k && same(o->heading, heading)) return o;
            return nullptr;
        };
        std::vector<const Lane*> to;
        // Straight on into either lane (the way to change lanes), turns from the lane on their side.
        if (const Lane* s = find(h, in.k)) to.push_back(s);
        if (const Lane* s = find(h, 1 - in.k)) to.push_back(s);
        if (const Lane* t = find(in.k == 1 ? right : left, in.k)) to.push_back(t);
        // Where a street ends (the outer streets), the lane turns whichever way the road goes.
        if (to.empty())
            for (Vec2 d : {right, left})
                if (const Lane* t = find(d, in.k)) to.push_back(t);
        for (const Lane* o : to) traffic_.Link(in.x, o->j);
    }
    std::string entries;
    for (size_t i = 0; i < lanes.size(); i += lanes.size() / 4)
        entries += (entries.empty() ? "" : ";") + traffic_.wps[size_t(lanes[i].j)].path;
    trassa.Set("traffic_ids", entries);
}

void City::Pedestrians() {
    Node& route = Root("Pedestrian Network", "A walk round every block along the middle of its sidewalk, and crossings at the junctions.");
    Comp& trassa = route.Add("RQ_AI_Trassa");
    trassa.Set("type", std::string("Pedestrian"));
    // Ring order: SW, S, SE, E, NE, N, NW, W.
    std::map<std::pair<int, int>, std::vector<int>> rings;
    const float in = kWalk / 2;
    for (int bj = 0; bj < kN; ++bj)
        for (int bi = 0; bi < kN; ++bi) {
            const std::string gname = Fmt("P%02d_%02d", bi, bj);
            Node& g = route.Child(gname);
            const std::string gpath = "Pedestrian Network/" + gname;
            const float x0 = C(bi) + kRoad + in, x1 = C(bi + 1) - kRoad - in;
            const float z0 = C(bj) + kRoad + in, z1 = C(bj + 1) - kRoad - in;
            const float xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
            const Vec2 pts[8] = {{x0, z0}, {xm, z0}, {x1, z0}, {x1, zm}, {x1, z1}, {xm, z1}, {x0, z1}, {x0, zm}};
            const char* names[8] = {"SW", "S", "SE", "E", "NE", "N", "NW", "W"};
            std::vector<int>& ring = rings[{bi, bj}];
            for (int k = 0; k < 8; ++k) ring.push_back(walk_.Add(g, gpath, names[k], {pts[k].x, kKerb, pts[k].y}, 1.5f));
            // One way round (anticlockwise seen from above): people walking the other way follow
            // the links backwards, as the pedestrian driver does.
            for (int k = 0; k < 8; ++k) walk_.Link(ring[size_t(k)], ring[size_t((k + 1) % 8)]);
        }
    // Crossings in pairs, one each way, so the whole net is one loop system.
    for (int bj = 0; bj < kN; ++bj)
        for (int bi = 0; bi < kN; ++bi) {
            const auto& r = rings[{bi, bj}];
            if (bi + 1 < kN) {
                const auto& e = rings[{bi + 1, bj}];
                walk_.Link(r[2], e[0]);  // SE -> the east block's SW
                walk_.Link(e[6], r[4]);  // the east block's NW -> NE
            }
            if (bj + 1 < kN) {
                const auto& n = rings[{bi, bj + 1}];
                walk_.Link(r[6], n[0]);  // NW -> the north block's SW
                walk_.Link(n[2], r[4]);  // the north block's SE -> NE
            }
        }
    std::string entries;
    for (int k : {0, 44, 55, 99}) entries += (entries.empty() ? "" : ";") + walk_.wps[size_t(rings[{k % 10, k / 10}][0])].path;
    trassa.Set("traffic_ids", entries);
}

void City::RaceRoute(Node& races, const std::string& name, const std::vector<std::pair<int, int>>& junctions, bool closed,
                     int laps, const std::vector<int>& checkpoints) {
    Node& route = races.Child(name);
    const std::string path = "Races/" + name;
    raceStore_.emplace_back();
    Net& net = raceStore_.back();
    raceNets_.push_back(&net);
    // Way points at every junction and half way between, starting half way along the first street.
    std::vector<Vec3> pts;
    const size_t n = junctions.size();
    for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        const auto [ai, aj] = junctions[i];
        const auto [bi, bj] = junctions[(i + 1) % n];
        const Vec3 a{C(ai), 0, C(aj)}, b{C(bi), 0, C(bj)};
        pts.push_back((a + b) * 0.5f);
        pts.push_back(b);
    }
    if (!closed) pts.pop_back();  // a sprint ends half way along its last street
    std::vector<int> ids;
    for (size_t i = 0; i < pts.size(); ++i) ids.push_back(net.Add(route, path, Fmt("WP%02d", int(i + 1)), pts[i], 6.5f));
    for (size_t i = 0; i + 1 < ids.size(); ++i) net.Link(ids[i], ids[i + 1]);
    if (closed) net.Link(ids.back(), ids.front());
    route.Mesh("box 1 1 1", "CityRibbon", false);  // the race replaces the mesh with its ribbon
    Comp& t = route.Add("RQ_AI_Trassa");
    t.Set("type", std::string("Race")).Set("start_id", net.wps[size_t(ids.front())].path)
        .Set("finish_id", net.wps[size_t(closed ? ids.front() : ids.back())].path).Set("lap_count", laps);
    // Six start slots behind the start line, two abreast.
    const Vec3 s = pts[0], ahead = (pts[1] - pts[0]).Normalized();
    const Vec3 side = Vec3(ahead.z, 0, -ahead.x);
    const float yaw = std::atan2(ahead.x, ahead.z) * 57.2957795f;
    Node& poses = route.Child("Start Poses");
    std::string poseRefs;
    for (int i = 0; i < 6; ++i) {
        Node& p = poses.Child("Pose" + std::to_string(i + 1));
        p.pos = s - ahead * (6.0f + 8.0f * float(i / 2)) + side * (i % 2 ? 2.5f : -2.5f) - ahead * (i % 2 ? 4.0f : 0.0f);
        p.rot = {0, yaw, 0};
        poseRefs += (poseRefs.empty() ? "" : ";") + path + "/Start Poses/" + p.name;
    }
    t.Set("startRacePoses", poseRefs);
    Node& cps = route.Child("Checkpoints");
    int c = 0;
    for (int k : checkpoints) {
        Node& cp = cps.Child(Fmt("CP%02d", ++c));
        const Vec3 p = pts[size_t(k)], d = (pts[(size_t(k) + 1) % pts.size()] - p).Normalized();
        cp.pos = p;
        cp.rot = {0, std::atan2(d.x, d.z) * 57.2957795f, 0};
    }
}

void City::Races() {
    Node& races = Root("Races", "Race routes: each owns its way points, start poses and checkpoints; a race clones the one it runs.");
    races.active = false;
    RaceRoute(races, "Circuit", {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 4}, {6, 5}, {5, 5}, {4, 5}, {3, 5}, {3, 4}}, true, 2,
              {5, 9, 15, 19});
    RaceRoute(races, "Sprint", {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}, {10, 7}, {10, 6}, {10, 5}, {10, 4}},
              false, 1, {5, 11, 17});
}

void City::Markers() {
    Node& markers = Root("Markers", "Where players start and where they come back after a fall.");
    struct Start {
        const char* name;
        const char* type;
        Vec3 pos;
    };
    // On the northbound lanes of the middle north-south street, half way between two junctions,
    // facing north (+z, where the chase camera starts behind a car).
    const float x = C(5);
    for (const Start& s : {Start{"Start Player 1", "Only_Player1", {x + kLane[0], 0, -60}},
                           Start{"Start 2", "Player_Any", {x + kLane[1], 0, -60}},
                           Start{"Start 3", "Player_Any", {x + kLane[1], 0, -72}},
                           Start{"Start 4", "Player_Any", {x + kLane[0], 0, -72}}}) {
        Node& n = markers.Child(s.name);
        n.pos = s.pos;
        n.Add("RQ_SpawnPos").Set("type", std::string(s.type));
    }
    // Player 1 starts on foot on the start marker, a few steps behind the driver's door of a car
    // parked ahead on the lane.
    Root("SceneLoaded", "Player 1 is made from the people pool on the start marker.").Add("RQ_SceneLoaded");
    Node& car = Root("Player Car");
    car.templateName = "Saloon";
    car.pos = {x + kLane[0] + 1.3f, 0.4f, -54.5f};
    for (int h = 0; h < 2; ++h) {
        const auto [bi, bj] = hospitals_[h];
        Node& n = markers.Child(h == 0 ? "Hospital North Door" : "Hospital South Door");
        // On the sidewalk in front of the hospital's lot (south side, second lot from the west).
        n.pos = {C(bi) + kRoad + kWalk + kLot * 1.5f, kKerb, C(bj) + kRoad + kWalk / 2};
        n.rot = {0, 180, 0};
        n.Add("RQ_SpawnPos").Set("type", std::string("Hospital"));
    }
}

std::string City::Scene() {
    Environment();
    Managers();
    Streets();
    Blocks();
    Edges();
    Lights();
    Traffic();
    Pedestrians();
    Races();
    Markers();
    std::vector<Net*> nets{&traffic_, &walk_};
    nets.insert(nets.end(), raceNets_.begin(), raceNets_.end());
    WriteWayPoints(nets);
    std::vector<const Node*> roots;
    for (const Node& n : roots_) roots.push_back(&n);
    return WriteScene(roots, "The city, written by tools/make_city (do not edit by hand: change the generator and run it).");
}

std::string MaterialXml(const std::string& shader, eng::Color color, float gloss, const std::string& texture = {},
                        Vec2 scale = {1, 1}, int queue = 0) {
    std::string s = "<material shader=\"" + shader + "\"" + (queue ? " queue=\"" + std::to_string(queue) + "\"" : "") + ">\n";
    s += "  <color name=\"_Main\" value=\"" + Num(color.r) + " " + Num(color.g) + " " + Num(color.b) + " " + Num(color.a) + "\"/>\n";
    if (gloss > 0) s += "  <float name=\"_Gloss\" value=\"" + Num(gloss) + "\"/>\n";
    if (!texture.empty())
        s += "  <texture name=\"_MainTex\" value=\"" + texture + "\" scale=\"" + Num(scale.x) + " " + Num(scale.y) + "\"/>\n";
    s += "</material>\n";
    return s;
}

// Facades draw before the ground: from the street they hide much of it, and what is hidden then
// costs the software driver nothing.
constexpr int kFrontQueue = 1990;

std::vector<std::pair<std::string, std::string>> City::Materials() const {
    std::vector<std::pair<std::string, std::string>> m;
    auto add = [&m](const std::string& name, const std::string& xml) { m.emplace_back("materials/" + name + ".xml", xml); };
    add("CityRoad", MaterialXml("Standard", {1, 1, 1, 1}, 0.15f, "CityRoad", {9, 1}));
    add("CityJunction", MaterialXml("Standard", {0.22f, 0.22f, 0.235f, 1}, 0.15f));
    add("CitySidewalk", MaterialXml("Standard", {0.82f, 0.8f, 0.76f, 1}, 0.1f, "Ground", {40, 40}));
    add("CityGrass", MaterialXml("Standard", {1, 1, 1, 1}, 0.05f, "CityGrass", {24, 24}));
    add("CityRoof", MaterialXml("Standard", {0.3f, 0.3f, 0.32f, 1}, 0.1f));
    add("CityHospital", MaterialXml("Standard", {0.96f, 0.96f, 0.96f, 1}, 0.2f, "CityWindows", {5.5f, 7}, kFrontQueue));
    add("CityGarage", MaterialXml("Standard", {0.55f, 0.45f, 0.38f, 1}, 0.1f));
    add("CityShowroom", MaterialXml("Standard", {0.85f, 0.85f, 0.9f, 1}, 0.6f));
    add("CityWall", MaterialXml("Standard", {0.62f, 0.6f, 0.56f, 1}, 0.1f));
    add("CityRamp", MaterialXml("Standard", {0.7f, 0.55f, 0.2f, 1}, 0.2f));
    add("CityWater", MaterialXml("Standard", {0.12f, 0.3f, 0.45f, 1}, 0.85f));
    add("CitySeabed", MaterialXml("Standard", {0.3f, 0.28f, 0.22f, 1}, 0.05f));
    add("CityRibbon", MaterialXml("Unlit", {1, 0.8f, 0.1f, 1}, 0));
    std::vector<std::pair<int, int>> sizes = facades_;
    std::sort(sizes.begin(), sizes.end());
    for (auto [f, h] : sizes)
        for (int t = 0; t < 3; ++t)
            add(Fmt("CityFacade%dx%d", f, h) + kTintNames[t],
                MaterialXml("Standard", kTints[t], 0.2f, "CityWindows", {float(f) / 4, float(h) / 3}, kFrontQueue));
    return m;
}

// ---- files --------------------------------------------------------------------------------------

struct Files {
    std::vector<std::pair<std::string, std::string>> text;
    std::vector<Picture> pictures;
};

Files Make(uint32_t seed) {
    Files f;
    City city(seed);
    f.text.emplace_back("scenes/City.scene.xml", city.Scene());
    for (auto& m : city.Materials()) f.text.push_back(m);
    f.pictures = {RoadTexture(seed), WindowTexture(seed), GrassTexture(seed)};
    return f;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream o(path, std::ios::binary);
    o << bytes;
    return bool(o);
}

std::string ReadFile(const std::string& path) {
    std::ifstream i(path, std::ios::binary);
    std::ostringstream s;
    s << i.rdbuf();
    return s.str();
}

}  // namespace

bool WriteAll(const std::string& contentDir, uint32_t seed, std::string* error) {
    Files f = Make(seed);
    for (auto& [path, bytes] : f.text)
        if (!WriteFile(contentDir + "/" + path, bytes)) {
            if (error) *error = "cannot write " + contentDir + "/" + path;
            return false;
        }
    for (const Picture& p : f.pictures) {
        const std::string path = contentDir + "/textures/" + p.name + ".png";
        if (!eng::Image::SavePng(path, p.w, p.h, p.px)) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

bool Check(const std::string& contentDir, uint32_t seed, std::vector<std::string>* differ) {
    Files f = Make(seed);
    bool same = true;
    for (auto& [path, bytes] : f.text)
        if (ReadFile(contentDir + "/" + path) != bytes) {
            same = false;
            if (differ) differ->push_back(path);
        }
    // Pictures: compare the pixels (the PNG encoder's bytes are its own business).
    for (const Picture& p : f.pictures) {
        int w = 0, h = 0;
        std::vector<eng::Color32> px;
        const std::string path = contentDir + "/textures/" + p.name + ".png";
        const bool ok = eng::Image::LoadPng(path, w, h, px) && w == p.w && h == p.h &&
                        std::equal(px.begin(), px.end(), p.px.begin(), p.px.end(), [](eng::Color32 a, eng::Color32 b) {
                            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
                        });
        if (!ok) {
            same = false;
            if (differ) differ->push_back("textures/" + p.name + ".png");
        }
    }
    return same;
}

}  // namespace citygen
