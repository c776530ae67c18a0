// The renderers' spatial index against the walk over every renderer: the same draws and render
// hooks, frame by frame, while game code moves renderers (still ones and ones that move every
// frame), switches them off, destroys them, adds new ones and changes their meshes and layers in
// the middle of a frame (between one camera and the next).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/RendererIndex.h"

using namespace eng;
using test::RenderWorld;

namespace {

// Runs one scripted change per frame when the first camera is about to draw its object.
class FrameScript : public Component {
public:
    std::function<void(int)> act;
    int step = 0;
    int64_t lastFrame = -1;
    void OnWillRenderObject() override {
        if (Time::Frame() == lastFrame || !act) return;
        lastFrame = Time::Frame();
        act(step++);
    }
};

// Notes the cameras that are about to draw its object, in order.
std::vector<std::string> g_hooks;
class HookNote : public Component {
public:
    void OnWillRenderObject() override { g_hooks.push_back(Camera::current()->object()->name + "|" + object()->name); }
};

// Moves a little every frame, so it never stands still long enough to wait in the grid.
class Drift : public Component {
public:
    Vec3 base;
    void OnUpdate() override { transform()->SetPosition(base + Vec3(Time::Frame() % 2 ? 0.01f : 0.0f, 0, 0)); }
};

std::vector<std::string> Draws() {
    std::vector<std::string> out;
    for (const DrawRecord& d : Render::Records())
        if (d.pass != "UI" && d.pass != "Overlay") out.push_back(d.camera + "|" + d.pass + "|" + d.object);
    return out;
}

int CountFor(const std::string& object, const std::string& camera) {
    const auto& r = Render::Records();
    return int(std::count_if(r.begin(), r.end(), [&](const DrawRecord& d) { return d.object == object && d.camera == camera; }));
}

// The near camera (300 m, layer 9 culled beyond 60 m) looking along +z, and the high one (600 m,
// drawn after it) looking down on the ground ahead, blind to layer 12.
void AddNearAndHighCameras(RenderWorld& rw) {
    Camera* nearCam = rw.AddCamera("Near", {0, 2, -5}, {0, 2, 100});
    nearCam->farClipPlane = 300;
    nearCam->layerCullDistances.assign(10, 0);
    nearCam->layerCullDistances[9] = 60;
    Camera* high = rw.AddCamera("High", {0, 120, -150}, {0, 0, 60});
    high->farClipPlane = 600;
    high->depth = 1;
    high->cullingMask = ~(1 << 12);
}

// One frame, its draws and render hooks noted.
void StepAndNote(RenderWorld& rw, std::vector<std::vector<std::string>>& frames, std::vector<std::vector<std::string>>& hooks) {
    rw.Step();
    frames.push_back(Draws());
    hooks.push_back(std::move(g_hooks));
    g_hooks.clear();
}

struct Recording {
    std::vector<std::vector<std::string>> frames;
    std::vector<std::vector<std::string>> hooks;  // per frame
    int gridBeforeChanges = 0;
    std::vector<int> seenByHigh;  // per scripted frame: draws of the renderer that frame's change is about
};

constexpr int kWarmUp = RendererIndex::kQuietFrames + 10;

// The warm-up: frames with the script switched off, noted.
void WarmUp(RenderWorld& rw, FrameScript* script, std::vector<std::vector<std::string>>& frames, std::vector<std::vector<std::string>>& hooks) {
    script->SetEnabled(false);
    g_hooks.clear();
    for (int i = 0; i < kWarmUp; ++i) StepAndNote(rw, frames, hooks);
}
constexpr int kChanges = 18;

// Two cameras over 400 boxes on a 640 m square (every third on layer 9, which the near camera
// culls beyond 60 m), ten far boxes sharing one mesh, a far renderer without a filter, a parent
// with two children in view and a far parent with one child, and a drifting box out of both views
// on layer 12 (which the high camera does not see). Every seventh box notes its render hooks. After the
// warm-up the script makes one change per frame while the near camera draws.
Recording Play(bool indexed) {
    RendererIndex::enabled = indexed;
    Recording run;
    {
        RenderWorld rw(RenderBackend::Null);
        World& w = rw.world();
        AddNearAndHighCameras(rw);
        Light* sun = w.CreateObject("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->shadows = LightShadows::Hard;
        sun->transform()->SetEulerAngles({50, 30, 0});

        auto box = MeshGen::Box({2, 2, 2});
        std::vector<MeshRenderer*> boxes;
        for (int i = 0; i < 400; ++i) {
            const Vec3 p{float(i % 20) * 32 - 304, 1, float(i / 20) * 32 - 304};
            MeshRenderer* r = rw.AddMesh(("Box" + std::to_string(i)).c_str(), box, nullptr, p);
            if (i % 3 == 0) r->object()->SetLayer(9);
            if (i % 7 == 0) r->object()->AddComponent<HookNote>();
            boxes.push_back(r);
        }
        auto shared = MeshGen::Box({1, 1, 1});
        std::vector<MeshRenderer*> sharers;
        for (int i = 0; i < 10; ++i) sharers.push_back(rw.AddMesh(("Shared" + std::to_string(i)).c_str(), shared, nullptr, {float(i) * 4, 1, -280}));
        SceneObject* bare = w.CreateObject("Bare");
        bare->transform()->SetPosition({0, 1, -290});
        bare->AddComponent<MeshRenderer>();
        SceneObject* group = w.CreateObject("Group");
        group->transform()->SetPosition({0, 0, 40});
        SceneObject* farGroup = w.CreateObject("FarGroup");
        farGroup->transform()->SetPosition({0, 0, -300});
        for (int i = 0; i < 3; ++i) {
            MeshRenderer* c = rw.AddMesh(("Child" + std::to_string(i)).c_str(), box, nullptr, {float(i) * 3, 1, 0});
            c->transform()->SetParent((i < 2 ? group : farGroup)->transform(), false);
        }
        SceneObject* drifter = w.CreateObject("Drifter");
        drifter->SetLayer(12);
        drifter->AddComponent<MeshFilter>()->mesh = MeshGen::Box({2, 2, 2});
        drifter->AddComponent<MeshRenderer>();
        drifter->AddComponent<HookNote>();
        Drift* drift = drifter->AddComponent<Drift>();
        drift->base = {400, 1, -400};
        MeshRenderer* trigger = rw.AddMesh("Trigger", MeshGen::Box({0.5f, 0.5f, 0.5f}), nullptr, {0, 2, 0});

        // Boxes 0, 1 and 2 stand behind both cameras; box 209 at (-16, 1, 16) is in front of both.
        MeshRenderer* inView = boxes[size_t(9 + 20 * 10)];
        auto* script = trigger->object()->AddComponent<FrameScript>();
        script->act = [&, inView, drift](int k) {
            switch (k) {
                case 0: boxes[0]->transform()->SetPosition({2, 1, 30}); break;  // a far box comes into view
                case 1: inView->SetEnabled(false); break;
                case 2: w.Destroy(boxes[size_t(10 + 20 * 10)]->object()); break;
                case 3: rw.AddMesh("Added", MeshGen::Box({3, 3, 3}), nullptr, {-4, 1, 25}); break;
                case 4: boxes[size_t(12 + 20 * 11)]->object()->SetLayer(9); break;  // 100 m from the near camera
                case 5: boxes[1]->object()->GetComponent<MeshFilter>()->mesh = MeshGen::Box({900, 4, 900}); break;
                case 6:
                    for (Vec3& v : shared->vertices) v = v * 800.0f;
                    shared->RecalculateBounds();
                    shared->MarkChanged();
                    break;
                case 7: w.Destroy(boxes[size_t(12 + 20 * 10)]->object()->GetComponent<MeshFilter>()); break;
                case 8: bare->AddComponent<MeshFilter>()->mesh = MeshGen::Box({4, 4, 900}); break;
                case 9: group->SetActive(false); break;
                case 10: farGroup->transform()->SetPosition({6, 0, 50}); break;  // its child comes along
                case 11: inView->SetEnabled(true); break;
                case 12: boxes[2]->transform()->SetParent(group->transform()); break;
                case 13: w.Find("Added")->transform()->SetPosition({400, 1, -400}); break;  // out of both views
                case 14:
                    drift->base = {-6, 1, 20};  // into both views (the near camera's shadows take it that frame)
                    drift->transform()->SetPosition(drift->base);
                    break;
                case 15: drift->object()->SetLayer(0); break;
                case 16: drift->object()->SetLayer(12); break;
                case 17:
                    drift->base = {400, 1, -400};
                    drift->transform()->SetPosition(drift->base);
                    break;
                default: break;
            }
        };
        WarmUp(rw, script, run.frames, run.hooks);
        run.gridBeforeChanges = RendererIndex::Get().GridCount();
        script->SetEnabled(true);
        const char* about[kChanges] = {"Box0",   "Box209", "Box210", "Added",   "Box232",  "Box1",    "Shared0", "Box212", "Bare",
                                       "Child0", "Child2", "Box209", "Box2",    "Added",   "Drifter", "Drifter", "Drifter", "Drifter"};
        for (int i = 0; i < kChanges + 3; ++i) {
            StepAndNote(rw, run.frames, run.hooks);
            if (i < kChanges) run.seenByHigh.push_back(CountFor(about[i], "High"));
        }
    }
    RendererIndex::enabled = true;
    return run;
}

TEST(RendererIndex, DrawsWhatTheWalkOverEveryRendererDraws) {
    const Recording scan = Play(false);
    const Recording indexed = Play(true);
    // The boxes stood still through the warm-up: the indexed run culled them through the grid.
    EXPECT_GT(indexed.gridBeforeChanges, 400);
    ASSERT_EQ(indexed.frames.size(), scan.frames.size());
    for (size_t f = 0; f < scan.frames.size(); ++f) EXPECT_EQ(indexed.frames[f], scan.frames[f]) << "frame " << f;
    // The render hooks ran for the same objects in the same order (the walk's).
    ASSERT_EQ(indexed.hooks.size(), scan.hooks.size());
    for (size_t f = 0; f < scan.hooks.size(); ++f) EXPECT_EQ(indexed.hooks[f], scan.hooks[f]) << "frame " << f;
    EXPECT_FALSE(scan.hooks.back().empty());
    // What the second camera drew in the frame of each change, the same in both runs; and the
    // changes did reach it in that same frame: the far box moved in, the disabled one gone, the
    // destroyed one gone, the new one drawn, the replaced and re-measured meshes reaching into view.
    EXPECT_EQ(indexed.seenByHigh, scan.seenByHigh);
    ASSERT_EQ(indexed.seenByHigh.size(), size_t(kChanges));
    EXPECT_GE(indexed.seenByHigh[0], 1);  // Box0 moved in
    EXPECT_EQ(indexed.seenByHigh[1], 0);  // Box209 disabled
    EXPECT_EQ(indexed.seenByHigh[2], 0);  // Box210 destroyed
    EXPECT_GE(indexed.seenByHigh[3], 1);  // Added
    EXPECT_GE(indexed.seenByHigh[5], 1);  // Box1's new mesh
    EXPECT_GE(indexed.seenByHigh[6], 1);  // the shared mesh grown
    EXPECT_EQ(indexed.seenByHigh[7], 0);  // Box212 without its filter
    EXPECT_GE(indexed.seenByHigh[8], 1);  // Bare with a filter now
    EXPECT_EQ(indexed.seenByHigh[9], 0);  // Child0 under the switched-off group
    EXPECT_GE(indexed.seenByHigh[10], 1);  // Child2 carried into view by its parent
    EXPECT_GE(indexed.seenByHigh[11], 1);  // Box209 on again
    EXPECT_EQ(indexed.seenByHigh[13], 0);  // Added moved away
    EXPECT_EQ(indexed.seenByHigh[14], 0);  // the drifter moved into view, on a layer the high camera does not see
    EXPECT_GE(indexed.seenByHigh[15], 1);  // on one it sees
    EXPECT_EQ(indexed.seenByHigh[16], 0);  // back on the one it does not
    EXPECT_EQ(indexed.seenByHigh[17], 0);  // moved out of view
}

}  // namespace

namespace {

// Drives its object round a circle every frame (a car's body under a still container), and turns
// and lifts the wheels under it (their tyres below them).
class Circler : public Component {
public:
    Vec3 centre;
    float radius = 80, phase = 0;
    bool parked = false;
    std::vector<Transform*> wheels;
    void OnUpdate() override {
        if (parked) return;
        const float a = phase + float(Time::Frame()) * 0.05f;
        transform()->SetLocalPosition(centre + Vec3(std::cos(a), 0, std::sin(a)) * radius);
        transform()->SetLocalRotation(Quat::Euler({0, -a * kRad2Deg, 0}));
        for (size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->SetLocalRotation(Quat::Euler({float(Time::Frame()) * 13.0f, i < 2 ? std::sin(a) * 30 : 0, 0}));
            Vec3 p = wheels[i]->localPosition();
            p.y = 0.3f + 0.05f * std::sin(a * 7 + float(i));
            wheels[i]->SetLocalPosition(p);
        }
    }
};

struct TreeRun {
    std::vector<std::vector<std::string>> frames;
    std::vector<std::vector<std::string>> hooks;
    int treeParts = 0;     // measured with their trees, before the changes
    int parkedInGrid = 0;  // the grid, with the parked car in it
};

// Six cars (a body, a cabin, two lamps with a glass each, four wheels with a tyre each) under a
// still container drive round circles in and out of two cameras' views; one stands parked. After
// the warm-up a script makes one change per frame while the near camera draws.
TreeRun PlayTrees(bool indexed) {
    RendererIndex::enabled = indexed;
    TreeRun run;
    {
        RenderWorld rw(RenderBackend::Null);
        World& w = rw.world();
        AddNearAndHighCameras(rw);

        SceneObject* pool = w.CreateObject("Pool");
        SceneObject* otherPool = w.CreateObject("OtherPool");
        std::shared_ptr<Mesh> farBody;
        auto lampMesh = MeshGen::Box({0.3f, 0.3f, 0.1f});
        auto tyre = MeshGen::Box({0.3f, 0.7f, 0.7f});
        std::vector<SceneObject*> cars;
        std::vector<Circler*> drivers;
        auto part = [&](const std::string& name, std::shared_ptr<Mesh> mesh, Transform* parent, Vec3 at) {
            MeshRenderer* r = rw.AddMesh(name.c_str(), std::move(mesh), nullptr);
            r->transform()->SetParent(parent, false);
            r->transform()->SetLocalPosition(at);
            return r;
        };
        for (int c = 0; c < 6; ++c) {
            const std::string n = "Car" + std::to_string(c);
            SceneObject* car = w.CreateObject(n);
            car->transform()->SetParent(pool->transform(), false);
            MeshRenderer* b = part(n + ".Body", MeshGen::Box({2, 1, 4}), car->transform(), {0, 0.8f, 0});
            if (c == 4) farBody = b->object()->GetComponent<MeshFilter>()->mesh;
            part(n + ".Cabin", MeshGen::Box({1.6f, 0.8f, 2}), car->transform(), {0, 1.6f, -0.3f});
            for (int l = 0; l < 2; ++l) {
                MeshRenderer* lamp = part(n + ".Lamp" + std::to_string(l), lampMesh, car->transform(), {l ? 0.7f : -0.7f, 0.8f, 2});
                lamp->object()->AddComponent<HookNote>();
                part(n + ".Glass" + std::to_string(l), lampMesh, lamp->transform(), {0, 0, 0.05f});
            }
            Circler* d = car->AddComponent<Circler>();
            d->centre = {float(c % 3) * 40 - 40, 0, c < 3 ? 60.0f : 20.0f};
            d->radius = c < 3 ? 80.0f : 50.0f;
            d->phase = float(c) * 1.1f;
            for (int k = 0; k < 4; ++k) {
                SceneObject* wheel = w.CreateObject(n + ".Wheel" + std::to_string(k));
                wheel->transform()->SetParent(car->transform(), false);
                wheel->transform()->SetLocalPosition({k % 2 ? 0.9f : -0.9f, 0.3f, k < 2 ? 1.4f : -1.4f});
                part(n + ".Tyre" + std::to_string(k), tyre, wheel->transform(), {});
                d->wheels.push_back(wheel->transform());
            }
            cars.push_back(car);
            drivers.push_back(d);
        }
        drivers[5]->parked = true;
        cars[5]->transform()->SetLocalPosition({300, 0, -300});  // out of both views
        MeshRenderer* trigger = rw.AddMesh("Trigger", MeshGen::Box({0.5f, 0.5f, 0.5f}), nullptr, {0, 2, 0});

        auto find = [&](const std::string& name) { return w.Find(name)->transform(); };
        auto* script = trigger->object()->AddComponent<FrameScript>();
        script->act = [&](int k) {
            switch (k) {
                case 0:  // Car4 drives on far out of both views from now on
                    drivers[4]->centre = {700, 0, -700};
                    drivers[4]->radius = 10;
                    break;
                // Parts thrown far out under their cars (a car itself may be out of view).
                case 1: find("Car0.Cabin")->SetLocalPosition({0, 1.6f, 70}); break;
                case 2: find("Car1.Lamp0")->SetLocalPosition({-60, 0.8f, 2}); break;  // its glass goes along
                case 3: find("Car2.Wheel0")->SetLocalPosition({0, 0.3f, -90}); break;  // a tyre under a wheel
                case 4: find("Car3.Body")->SetParent(cars[0]->transform(), false); break;  // to another car
                case 5: find("Car4.Cabin")->SetParent(otherPool->transform(), false); break;  // off the far car, into view
                case 6: otherPool->transform()->SetPosition({0, 0, 40}); break;
                case 7: pool->transform()->SetPosition({0, 0, 30}); break;  // every car's container moves
                case 8: find("Car1.Tyre1")->SetLocalScale({1, 9, 1}); break;
                // The far car's parts reaching into view by a mesh grown and another mesh.
                case 9:
                    for (Vec3& v : farBody->vertices) v = v * 800.0f;
                    farBody->RecalculateBounds();
                    farBody->MarkChanged();
                    break;
                case 10: find("Car4.Tyre0")->object()->GetComponent<MeshFilter>()->mesh = MeshGen::Box({2000, 2, 2000}); break;
                case 11: find("Car4.Lamp1")->SetPosition({0, 1, 20}); break;  // and a part put back in view
                case 12: find("Car2.Body")->object()->SetLayer(9); break;  // culled beyond 60 m by the near camera
                case 13: find("Car2.Cabin")->object()->SetLayer(12); break;  // one the high camera does not see
                case 14: drivers[5]->parked = false; break;  // the parked car drives off
                case 15: {
                    Transform* wheel = find("Car3.Wheel1");
                    auto& wheels = drivers[3]->wheels;
                    wheels.erase(std::remove(wheels.begin(), wheels.end(), wheel), wheels.end());
                    w.Destroy(wheel->object());
                    break;
                }
                case 16: w.Destroy(cars[2]); break;
                case 17: cars[0]->SetActive(false); break;
                case 18: cars[0]->SetActive(true); break;
                default: break;
            }
        };
        WarmUp(rw, script, run.frames, run.hooks);
        run.treeParts = RendererIndex::Get().TreePartCount();
        run.parkedInGrid = RendererIndex::Get().GridCount();
        script->SetEnabled(true);
        for (int i = 0; i < 19 + 40; ++i) {
            StepAndNote(rw, run.frames, run.hooks);
        }
    }
    RendererIndex::enabled = true;
    return run;
}

}  // namespace

TEST(RendererIndex, MovingTreesDrawWhatTheWalkDraws) {
    const TreeRun scan = PlayTrees(false);
    const TreeRun indexed = PlayTrees(true);
    // The five driving cars' 50 parts were measured with their trees; the parked car's 10 parts
    // (and the trigger) waited in the grid.
    EXPECT_EQ(indexed.treeParts, 50);
    EXPECT_EQ(indexed.parkedInGrid, 11);
    ASSERT_EQ(indexed.frames.size(), scan.frames.size());
    for (size_t f = 0; f < scan.frames.size(); ++f) EXPECT_EQ(indexed.frames[f], scan.frames[f]) << "frame " << f;
    ASSERT_EQ(indexed.hooks.size(), scan.hooks.size());
    for (size_t f = 0; f < scan.hooks.size(); ++f) EXPECT_EQ(indexed.hooks[f], scan.hooks[f]) << "frame " << f;
    // The cars went in and out of view: some frames drew more parts than others.
    size_t fewest = SIZE_MAX, most = 0;
    for (const auto& f : scan.frames) {
        fewest = std::min(fewest, f.size());
        most = std::max(most, f.size());
    }
    EXPECT_LT(fewest + 10, most);
}

// Cars whose box is wholly in view and nearer than their parts' cull distances are handed out
// without measuring the parts: what is drawn is still what the walk draws. The roofs are on layer
// 9 (culled beyond 60 m; the side car's on the default layer): the near car's is drawn, the far
// and the borderline car's are not, and the side car's mirror, out of view beside it, is not drawn
// while the rest of it is.
TEST(RendererIndex, CarsWhollyInViewDrawWhatTheWalkDraws) {
    struct Run {
        std::vector<std::vector<std::string>> frames;
        int treeParts = 0;
    };
    auto play = [](bool indexed) {
        RendererIndex::enabled = indexed;
        Run run;
        {
            RenderWorld rw(RenderBackend::Null);
            World& w = rw.world();
            Camera* cam = rw.AddCamera("Near", {0, 2, -5}, {0, 2, 100});
            cam->farClipPlane = 300;
            cam->layerCullDistances.assign(10, 0);
            cam->layerCullDistances[9] = 60;
            auto part = [&](const std::string& name, Vec3 size, Transform* car, Vec3 at, int layer) {
                MeshRenderer* r = rw.AddMesh(name.c_str(), MeshGen::Box(size), nullptr);
                r->transform()->SetParent(car, false);
                r->transform()->SetLocalPosition(at);
                r->object()->SetLayer(layer);
            };
            const std::pair<const char*, Vec3> cars[] = {{"Close", {0, 0, 30}}, {"Far", {0, 0, 120}}, {"Edge", {0, 0, 58}}, {"Side", {0, 0, 40}}};
            for (const auto& [name, at] : cars) {
                SceneObject* car = w.CreateObject(name);
                car->transform()->SetPosition(at);
                car->AddComponent<Drift>()->base = at;
                part(std::string(name) + ".Body", {2, 1, 4}, car->transform(), {0, 0.8f, 0}, 0);
                part(std::string(name) + ".Roof", {1.6f, 0.4f, 2}, car->transform(), {0, 1.5f, 0}, std::string(name) == "Side" ? 0 : 9);
            }
            part("Side.Mirror", {0.5f, 0.5f, 0.5f}, w.Find("Side")->transform(), {60, 1, 0}, 0);
            for (int i = 0; i < 12; ++i) {
                rw.Step();
                run.frames.push_back(Draws());
            }
            run.treeParts = RendererIndex::Get().TreePartCount();
        }
        RendererIndex::enabled = true;
        return run;
    };
    const Run walk = play(false);
    const Run indexed = play(true);
    EXPECT_EQ(indexed.treeParts, 9);
    ASSERT_EQ(indexed.frames.size(), walk.frames.size());
    for (size_t f = 0; f < walk.frames.size(); ++f) EXPECT_EQ(indexed.frames[f], walk.frames[f]) << "frame " << f;
    const std::vector<std::string> last{"Near|Forward|Close.Body", "Near|Forward|Close.Roof", "Near|Forward|Far.Body",
                                        "Near|Forward|Edge.Body", "Near|Forward|Side.Body", "Near|Forward|Side.Roof"};
    std::vector<std::string> drawn = indexed.frames.back();
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::string> want = last;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn, want);
}
