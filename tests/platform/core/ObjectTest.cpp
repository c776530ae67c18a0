// Scene objects, handles, callbacks, clones and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Points at the running fixture's event list, so components, which hold no link to the fixture,
// can report through Note. It is null between tests, and Note then drops the entry.
std::vector<std::string>* g_events = nullptr;
void Note(const std::string& s) {
    if (g_events) g_events->push_back(s);
}

// Records its callbacks in order.
class Probe : public Component {
public:
    // OnCreate and OnEnable run inside AddComponent on an active object, before a test can set the
    // label, so those two events read "p:..." there. A clone already has its label by then, which
    // gives "body:create:...".
    std::string label = "p";
    Ref<SceneObject> target;
    Ref<Probe> peer;
    std::vector<Ref<Transform>> points;
    // The clone test expects each of the four fields listed here to arrive in the copy, with
    // references into the cloned tree pointed at the copy's own parts. The names are also what the
    // fields are registered under.
    static void Describe(Fields& f) {
        f.Add("label", &Probe::label);
        f.Add("target", &Probe::target);
        f.Add("peer", &Probe::peer);
        f.Add("points", &Probe::points);
    }
    // Logs the object's name as well, which lets a test check that the name was already in place
    // when the callback ran.
    void OnCreate() override { Note(label + ":create:" + object()->name); }
    void OnEnable() override { Note(label + ":enable"); }
    void OnStart() override { Note(label + ":start"); }
    void OnFixedStep() override { Note(label + ":fixed"); }
    void OnUpdate() override { Note(label + ":update"); }
    void OnLateUpdate() override { Note(label + ":late"); }
    void OnDisable() override { Note(label + ":disable"); }
    void OnDestroy() override { Note(label + ":destroy"); }
};
QV_COMPONENT(Probe);

// Overrides nothing: never ticked.
class Quiet : public Component {};
QV_COMPONENT(Quiet);

// Ticks before everything else, like the scene root.
class First : public Component {
public:
    // A lower order ticks earlier. Probe sets none, so a First updates before any Probe even when
    // it was created last.
    static constexpr int kTickOrder = -100;
    void OnUpdate() override { Note("first:update"); }
};
QV_COMPONENT(First);

class ObjectTest : public ::testing::Test {
protected:
    // The world member is already built when SetUp runs, so nothing its construction might report
    // gets into the list.
    void SetUp() override { g_events = &events; }
    // Runs before the members are destroyed: callbacks that the world's destruction may still fire
    // find null here and are dropped.
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
    // Declared after the event list, so it is destroyed before it.
    test::TestWorld tw;
};

TEST_F(ObjectTest, CallbackMaskFollowsOverrides) {
    // The mask holds one bit per overridden callback. Probe overrides OnUpdate and OnFixedStep
    // among others, while Quiet inherits everything and must come out as zero.
    EXPECT_TRUE(TypeOf<Probe>().callbacks & kCbUpdate);
    EXPECT_TRUE(TypeOf<Probe>().callbacks & kCbFixedStep);
    EXPECT_EQ(TypeOf<Quiet>().callbacks, 0u);
    // Compares addresses: looking a type up by name must give the very descriptor that TypeOf
    // returns, not an equal copy.
    EXPECT_EQ(TypeRegistry::Find("Probe"), &TypeOf<Probe>());
}

// An object knows which callbacks its components override, as they come and go: a component
// destroyed counts until it is freed, one of two of a kind leaves the other's, and a clone's
// components count for the clone.
TEST_F(ObjectTest, AnObjectKnowsTheCallbacksOfItsComponents) {
    // Local to the test and without QV_COMPONENT; it can still be added and counted. It overrides
    // the one callback Probe lacks, so its bit tells the two types apart in the combined mask.
    struct Drawn : Component {
        void OnPostRender() override {}
    };
    World& w = tw.world();
    SceneObject* o = w.CreateObject("A");
    EXPECT_EQ(o->ComponentCallbacks(), 0u);
    o->AddComponent<Quiet>();
    EXPECT_EQ(o->ComponentCallbacks(), 0u);
    Probe* p1 = o->AddComponent<Probe>();
    Probe* p2 = o->AddComponent<Probe>();
    Drawn* d = o->AddComponent<Drawn>();
    // Read from the type instead of spelled out, so the expectations still hold if Probe gains or
    // loses an override.
    const uint32_t probe = TypeOf<Probe>().callbacks;
    EXPECT_EQ(o->ComponentCallbacks(), probe | kCbPostRender);
    SceneObject* copy = w.Clone(o);
    EXPECT_EQ(copy->ComponentCallbacks(), probe | kCbPostRender);

    // One component of each kind goes: Drawn was the only source of its bit, whereas the second
    // Probe keeps the Probe bits alive.
    w.Destroy(d);
    w.Destroy(p1);
    EXPECT_EQ(o->ComponentCallbacks(), probe | kCbPostRender) << "until freed";
    // The end of this frame frees both components, and only then may the mask shrink.
    tw.Step();
    EXPECT_EQ(o->ComponentCallbacks(), probe) << "the second probe is still there";
    w.Destroy(p2);
    tw.Step();
    EXPECT_EQ(o->ComponentCallbacks(), 0u);
    // The copy has components of its own, so destroying the original's must not touch its mask.
    EXPECT_EQ(copy->ComponentCallbacks(), probe | kCbPostRender);
    // Adding to an object whose mask has fallen back to zero must bring in this type's bit and
    // none left over from the Probes.
    o->AddComponent<Drawn>();
    EXPECT_EQ(o->ComponentCallbacks(), uint32_t(kCbPostRender));
}

// Layer hooks hear every change of any object's layer, after it took effect, and nothing else.
std::vector<std::pair<std::string, int>> g_layerChanges;
TEST_F(ObjectTest, LayerHooksHearEveryLayerChange) {
    // The static makes the hook go in once per process. If the test ran again in the same process,
    // a second hook would record each change twice. The lambda captures nothing and writes to a
    // global because the hook is not removed when this fixture ends.
    static const bool added = SceneObject::AddLayerHook([](SceneObject* o) { g_layerChanges.push_back({o->name, o->layer()}); });
    ASSERT_TRUE(added);
    // Entries may be left from layer changes made while the hook was already in place, such as an
    // earlier run of this test.
    g_layerChanges.clear();
    SceneObject* a = tw.world().CreateObject("A");
    // B is a child of A, yet the expected list has no {"B", 3}: setting a parent's layer leaves
    // its children alone.
    SceneObject* b = tw.world().CreateObject("B", a->transform());
    a->SetLayer(3);
    a->SetLayer(3);  // no change
    b->SetLayer(7);
    SceneObject* c = tw.world().Clone(b);  // a copy has its original's layer from the start
    // The copy starts on layer 7, so 0 is a real change and gives the third entry. Had cloning
    // itself called the hook, an extra {"B(Clone)", 7} would come before it.
    c->SetLayer(0);
    const std::vector<std::pair<std::string, int>> want{{"A", 3}, {"B", 7}, {"B(Clone)", 0}};
    EXPECT_EQ(g_layerChanges, want);
}

TEST_F(ObjectTest, CreationIsSynchronousAndStartWaitsForTheFrame) {
    SceneObject* o = tw.world().CreateObject("A");
    auto* p = o->AddComponent<Probe>();
    // Both callbacks have run by the time AddComponent returns, without any Step.
    EXPECT_EQ(events, (std::vector<std::string>{"p:create:A", "p:enable"}));
    EXPECT_FALSE(p->IsStarted());
    events.clear();
    // A single Step delivers the pending start first, then one fixed step, the update and the late
    // update.
    tw.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"p:start", "p:fixed", "p:update", "p:late"}));
}

TEST_F(ObjectTest, PassOrderIsSceneRootFirstThenCreationOrder) {
    // The labels are set after AddComponent, so the create and enable events still say "p". They
    // are cleared below with the rest of the first frame.
    auto* a = tw.world().CreateObject("A")->AddComponent<Probe>();
    a->label = "a";
    auto* b = tw.world().CreateObject("B")->AddComponent<Probe>();
    b->label = "b";
    tw.world().CreateObject("Root")->AddComponent<First>();
    // Gets the one-time start callbacks out of the way, so the second Step shows only the regular
    // passes.
    tw.Step();
    events.clear();
    tw.Step();
    // Each pass finishes for all components before the next begins: "b:fixed" comes before any
    // update. Inside a pass the tick order decides first, then creation order, so the root made
    // last still updates ahead of a and b.
    EXPECT_EQ(events, (std::vector<std::string>{"a:fixed", "b:fixed", "first:update", "a:update", "b:update",
                                                "a:late", "b:late"}));
}

TEST_F(ObjectTest, InactiveObjectsWaitForActivation) {
    SceneObject* parent = tw.world().CreateObject("P");
    parent->SetActive(false);
    SceneObject* child = tw.world().CreateObject("C", parent->transform());
    auto* p = child->AddComponent<Probe>();
    // The child's own flag is on, but its parent is inactive, so even OnCreate is held back.
    EXPECT_FALSE(p->IsCreated());
    EXPECT_FALSE(child->activeInHierarchy());
    tw.Step();
    EXPECT_TRUE(events.empty());
    // Activating the parent reaches the child at once: create and enable are logged before any
    // Step.
    parent->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"p:create:C", "p:enable"}));
    events.clear();
    // Switching off logs only a disable, not a destroy. The object was switched on and off between
    // two frames, so the Probe never got a start or a tick either.
    parent->SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"p:disable"}));
    tw.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"p:disable"}));  // not ticked while inactive
}

TEST_F(ObjectTest, RefReadsNullFromTheEndOfTheFrameOfDestroy) {
    SceneObject* o = tw.world().CreateObject("Doomed");
    SceneObject* kid = tw.world().CreateObject("Kid", o->transform());
    auto* p = kid->AddComponent<Probe>();
    Ref<SceneObject> ro = o;
    Ref<Probe> rp = p;
    tw.Step();
    events.clear();
    // Only the parent is destroyed by hand; the kid and its Probe must go with it.
    tw.world().Destroy(o);
    EXPECT_TRUE(ro);  // still there until the end of the frame
    // A Ref has two answers during this frame: as a bool it is still true, because the object
    // exists, while IsLive is false from the moment of Destroy.
    EXPECT_FALSE(ro.IsLive());
    EXPECT_EQ(tw.world().Find("Doomed"), nullptr);
    // The Probe sits on the kid, so this shows that searches skip the whole doomed subtree at
    // once, not just the object passed to Destroy.
    EXPECT_EQ(tw.world().FindObjectOfType<Probe>(), nullptr);
    tw.Step();
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    // Going through an emptied Ref throws instead of reading freed memory. The cast to void only
    // marks the value as unused on purpose.
    EXPECT_THROW((void)rp->label, NullRefError);
    // Not ticked in the frame it was destroyed; disabled then destroyed at its end.
    EXPECT_EQ(events, (std::vector<std::string>{"p:disable", "p:destroy"}));
}

TEST_F(ObjectTest, HandleSlotReuseNeverRevivesAnOldRef) {
    Ref<SceneObject> old = tw.world().CreateObject("X");
    tw.world().Destroy(old.get());
    tw.Step();
    // Several new objects give the freed slot a chance to be handed out again. The old Ref must
    // stay null even if one of them now lives there.
    for (int i = 0; i < 8; ++i) tw.world().CreateObject("Y");
    EXPECT_FALSE(old);
}

TEST_F(ObjectTest, CloneCopiesFieldsRemapsInnerReferencesAndNamesBeforeCallbacks) {
    World& w = tw.world();
    SceneObject* outside = w.CreateObject("Outside");
    SceneObject* tpl = w.CreateTemplate("Car");
    SceneObject* wheel = w.NewObject("Wheel", tpl->transform(), true);
    // The wheel was attached with NewObject while the tree was being built; the build is closed
    // before the components go on.
    w.FinishBuild(tpl);
    auto* body = tpl->AddComponent<Probe>();
    body->label = "body";
    auto* wp = wheel->AddComponent<Probe>();
    wp->label = "wheel";
    body->target = wheel;      // inside the tree: remapped
    body->peer = wp;           // component inside the tree: remapped
    // One element points into the tree and one out of it, so each element of the list has to be
    // judged by itself.
    body->points = {wheel->transform(), outside->transform()};
    wp->target = outside;      // outside the tree: kept
    EXPECT_TRUE(events.empty());  // templates never run callbacks
    EXPECT_EQ(w.FindObjectOfType<Probe>(), nullptr);

    SceneObject* c = w.Clone(tpl);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Car(Clone)");
    // The first event comes from the root's Probe and already carries the copied label and the new
    // name, so both were set before any callback ran.
    EXPECT_EQ(events.front(), "body:create:Car(Clone)");
    auto* cb = c->GetComponent<Probe>();
    // Only the root gets the "(Clone)" suffix; the child is still found under its plain name.
    SceneObject* cw = c->transform()->Find("Wheel")->object();
    EXPECT_EQ(cb->label, "body");
    EXPECT_EQ(cb->target.get(), cw);
    // The peer must be the Probe on the cloned wheel, not the template's, or changes through the
    // clone would reach the template.
    EXPECT_EQ(cb->peer.get(), cw->GetComponent<Probe>());
    EXPECT_EQ(cb->points[0].get(), cw->transform());
    EXPECT_EQ(cb->points[1].get(), outside->transform());
    EXPECT_EQ(cw->GetComponent<Probe>()->target.get(), outside);
    EXPECT_FALSE(c->IsTemplate());
    EXPECT_TRUE(tpl->IsTemplate());
}

TEST_F(ObjectTest, CloneKeepsInactiveFlagsOfTheTemplate) {
    World& w = tw.world();
    SceneObject* tpl = w.CreateTemplate("T");
    SceneObject* off = w.NewObject("Off", tpl->transform(), true);
    off->SetActive(false);
    w.FinishBuild(tpl);
    off->AddComponent<Probe>()->label = "off";
    SceneObject* c = w.Clone(tpl, Vec3(1, 2, 3), Quat::Euler(0, 90, 0));
    EXPECT_TRUE(c->activeInHierarchy());
    EXPECT_FALSE(c->transform()->Find("Off")->object()->activeSelf());
    // The only Probe sits under the inactive child, so cloning creates it silently, even though
    // the clone's root is active.
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(c->transform()->position().x, 1, 1e-6);
}

TEST_F(ObjectTest, TransformParentingKeepsWorldPoseOrLocalPose) {
    World& w = tw.world();
    SceneObject* p = w.CreateObject("P");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetRotation(Quat::Euler(0, 90, 0));
    p->transform()->SetLocalScale({2, 2, 2});
    SceneObject* c = w.CreateObject("C");
    c->transform()->SetPosition({12, 0, 0});
    // With true the world pose is kept and the local one is worked out: the offset from the parent
    // is (2, 0, 0), which in its turned and doubled space becomes (0, 0, 1).
    c->transform()->SetParent(p->transform(), true);
    EXPECT_NEAR(c->transform()->position().x, 12, 1e-5);
    Vec3 lp = c->transform()->localPosition();
    EXPECT_NEAR(lp.z, 1, 1e-5);  // +x of the world is +z of a parent yawed 90 degrees, halved by its scale
    // The parent's scale is 2, so keeping a world scale of 1 means C's local scale has to become
    // 0.5.
    EXPECT_NEAR(c->transform()->lossyScale().x, 1, 1e-5);
    SceneObject* d = w.CreateObject("D");
    d->transform()->SetLocalPosition({0, 0, 1});
    // With false the local pose is kept and the world pose changes: 10 + 2 * 1 = 12 on x.
    d->transform()->SetParent(p->transform(), false);
    Vec3 dp = d->transform()->position();
    EXPECT_NEAR(dp.x, 12, 1e-5);  // local (0,0,1) scaled by 2 and turned onto +x
    // C was attached first and has index 0, so D comes in at 1 until it is moved to the front.
    EXPECT_EQ(p->transform()->GetChild(1), d->transform());
    d->transform()->SetAsFirstSibling();
    EXPECT_EQ(d->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(w.Find("P/C"), c);
}

// A transform's matrix is its parent's times Mat4::TRS of its local pose, to the bit, whatever the
// pose (turned, mirrored, squashed, unnormalised on the way in, zero scale); poses read after a
// move are worked out again.
TEST_F(ObjectTest, TransformMatricesAreTheProductOfTheLocalPosesToTheBit) {
    struct Pose {
        Vec3 pos;
        Quat rot;
        Vec3 scale;
    };
    // Each pose is used for the parent and for the child, so the seven give 49 pairs, including a
    // mirrored parent over a child of zero scale.
    const Pose poses[] = {
        {{0, 0, 0}, Quat(), {1, 1, 1}},
        {{10.5f, -3.25f, 1e4f}, Quat::Euler(30, 45, 60), {1, 1, 1}},
        {{-0.001f, 7, 2}, Quat::Euler(-170, 5, 95), {2, 0.5f, -1}},
        {{1, 2, 3}, Quat(0.3f, -0.4f, 0.1f, 2.0f), {0, 3, 1e-3f}},
        {{123.456f, 0.1f, -987.6f}, Quat::AngleAxis(179.9f, Vec3(1, 1, 0).Normalized()), {1.5f, 1.5f, 1.5f}},
        // Mirrored on every axis: all its turn and scale entries are negative or -0, so a child of
        // zero scale gets entries whose sign only the parent's translation times zero decides.
        {{1, 2, 3}, Quat(), {-1, -1, -1}},
        {{-4, 0.5f, 8}, Quat(), {0, 0, 0}},
    };
    World& w = tw.world();
    SceneObject* a = w.CreateObject("A");
    SceneObject* b = w.CreateObject("B");
    b->transform()->SetParent(a->transform(), false);
    auto place = [](Transform* t, const Pose& p) {
        t->SetLocalPosition(p.pos);
        t->SetLocalRotation(p.rot);
        t->SetLocalScale(p.scale);
    };
    // Compares bits, not values: with == the entries 0 and -0 would pass as equal, and the sign of
    // a zero is one of the things tested here.
    auto same = [](const Mat4& x, const Mat4& y) {
        for (int i = 0; i < 16; ++i)
            if (std::memcmp(&x.m[i], &y.m[i], sizeof(float)) != 0) return false;
        return true;
    };
    for (const Pose& pa : poses)
        for (const Pose& pb : poses) {
            place(a->transform(), pa);
            place(b->transform(), pb);
            const Transform* ta = a->transform();
            const Transform* tb = b->transform();
            // The local pose is read back from the transform instead of taken from the table. One
            // table rotation has a squared length of 4.26, so what is stored may differ from what
            // was passed in.
            const Mat4 ma = Mat4::TRS(ta->localPosition(), ta->localRotation(), ta->localScale());
            const Mat4 mb = Mat4::TRS(tb->localPosition(), tb->localRotation(), tb->localScale());
            // The child's matrix is asked for before the parent's, so the parent's new pose has to
            // be picked up through the child's read.
            EXPECT_TRUE(same(tb->localToWorldMatrix(), ma * mb));
            EXPECT_TRUE(same(ta->localToWorldMatrix(), ma));
            // The position is checked against the parent's matrix applied to the local position,
            // the formula it must match to the last bit.
            const Vec3 p = tb->position(), q = ma.MultiplyPoint3x4(tb->localPosition());
            EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
        }
}

// Whatever changes (a local pose, a parent's pose, the parent itself) and in whatever order the
// world poses are read, every transform of a chain reads the matrix, position and rotation made
// from scratch out of the local poses, to the bit.
TEST_F(ObjectTest, WorldPosesFollowEveryChangeToTheBit) {
    World& w = tw.world();
    Transform* r = w.CreateObject("R")->transform();
    Transform* m = w.CreateObject("M")->transform();
    Transform* l = w.CreateObject("L")->transform();
    m->SetParent(r, false);
    l->SetParent(m, false);
    const Transform* chain[] = {r, m, l};
    struct Reference {
        Mat4 world;
        Quat rot;
        Vec3 pos;
    };
    // Rebuilds the world pose from local poses alone, walking up the parents, so it never leans on
    // a stored world value. A lambda cannot name itself, hence the self argument. A root returns
    // its local position and rotation untouched, since passing them through a matrix could change
    // the last bits.
    auto reference = [](const Transform* t, auto&& self) -> Reference {
        const Mat4 local = Mat4::TRS(t->localPosition(), t->localRotation(), t->localScale());
        if (!t->parent()) return {local, t->localRotation(), t->localPosition()};
        const Reference p = self(t->parent(), self);
        return {p.world * local, p.rot * t->localRotation(), p.world.MultiplyPoint3x4(t->localPosition())};
    };
    auto bits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other: each starts from the poses and parents the one before left
    // behind, so their order is part of the test.
    const Step steps[] = {
        {"root moved", [&] { r->SetLocalPosition({3, -1, 250.5f}); }},
        {"middle turned", [&] { m->SetLocalRotation(Quat::Euler(10, 70, -20)); }},
        {"leaf scaled", [&] { l->SetLocalScale({2, 0.5f, -1}); }},
        {"root turned in the world", [&] { r->SetRotation(Quat::Euler(-35, 12, 160)); }},
        {"middle placed in the world", [&] { m->SetPositionAndRotation({-7, 2, 9}, Quat::Euler(5, -80, 33)); }},
        {"leaf turned in the world", [&] { l->SetRotation(Quat::Euler(90, 0, 0)); }},
        {"middle scaled", [&] { m->SetLocalScale({3, 0.25f, 1}); }},
        {"leaf moved in the world", [&] { l->SetPosition({0.1f, -0.2f, 0.3f}); }},
        {"root scaled", [&] { r->SetLocalScale({0.5f, 0.5f, 0.5f}); }},
        {"leaf under the root, world pose kept", [&] { l->SetParent(r, true); }},
        {"leaf back under the middle, local pose kept", [&] { l->SetParent(m, false); }},
        {"middle turned about itself", [&] { m->Rotate(Vec3(0, 1, 0), 45, Transform::Space::Self); }},
        {"root turned about the world", [&] { r->Rotate(Vec3(1, 0, 0), -30, Transform::Space::World); }},
        {"leaf set to its own pose", [&] { l->SetLocalRotation(l->localRotation()); }},
        {"middle taken off the root, world pose kept", [&] { m->SetParent(nullptr, true); }},
        {"middle back under the root", [&] { m->SetParent(r, true); }},
        {"leaf of zero scale", [&] { l->SetLocalScale({0, 0, 0}); }},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].what);
        steps[i].change();
        // Read in a different order and a different way each time: leaf first or root first,
        // the rotation before the matrix or after it.
        for (size_t k = 0; k < 3; ++k) {
            // Even steps go root, middle, leaf and odd ones leaf, middle, root: at i = 1 and k = 0
            // the index is 2, the leaf. A leaf read first has to bring its parents up to date by
            // itself.
            const Transform* t = chain[i % 2 ? 2 - k : k];
            const Reference want = reference(t, reference);
            // On every third step the rotation is read before the position and matrix as well as
            // after them. Steps 0 and 3 do this root first and leaf first, so both orders get both
            // kinds of read.
            if (i % 3 == 0) {
                EXPECT_TRUE(bits(t->rotation(), want.rot)) << t->name();
            }
            EXPECT_TRUE(bits(t->position(), want.pos)) << t->name();
            EXPECT_TRUE(bits(t->localToWorldMatrix(), want.world)) << t->name();
            EXPECT_TRUE(bits(t->rotation(), want.rot)) << t->name();
        }
    }
}

namespace {
// Two watch hooks: the first takes the second's bit off "Shy", so the second never hears of it.
int g_firstBit = -1, g_secondBit = -1;
// Clears the second hook's bit while Shy's own hooks are being called. Whatever calls them must
// look at the bits again after each hook; a mask taken beforehand would still call WatchSecond.
void WatchFirst(Transform* t) {
    Note("first:" + t->name());
    if (t->name() == "Shy") t->SetWatched(g_secondBit, false);
}
// None of the expected lists has a "second:" entry, so a single call of this hook fails the test.
void WatchSecond(Transform* t) { Note("second:" + t->name()); }
}  // namespace

// A move reaches the transform and everything below it (a new pose version, hasChanged, the
// watchers' hooks in depth-first order), except below a transform that moved already and was not
// read since; the marked transforms are worked out again when read.
TEST_F(ObjectTest, AMoveMarksTheTransformsBelowItAndCallsTheirWatchers) {
    // Added once per process, like the layer hook, since these hooks are not taken out again
    // either.
    static const int first = Transform::AddWatchHook(&WatchFirst);
    static const int second = Transform::AddWatchHook(&WatchSecond);
    ASSERT_GE(first, 0);
    // The first hook needs the lower number because the test counts on it being called before the
    // second, in time to take the bit away.
    ASSERT_GT(second, first);
    g_firstBit = first;
    g_secondBit = second;
    World& w = tw.world();
    // Sorted by name, so the lists of marked transforms below are in alphabetical order, not in
    // tree order.
    std::map<std::string, Transform*> t;
    // The parent must have been made already, since it is looked up by name. The order of the
    // calls also sets the sibling order, and with it the order in which the hooks are heard.
    auto make = [&](const char* name, const char* parent) {
        t[name] = w.CreateObject(name)->transform();
        if (parent) t[name]->SetParent(t[parent], false);
        t[name]->SetLocalPosition({1, 2, 3});
    };
    make("Root", nullptr);
    make("Arm", "Root");
    make("Hand", "Arm");
    make("Fingers", "Arm");
    make("Tip", "Fingers");
    make("Shy", "Root");
    make("Plain", "Root");
    t["Hand"]->SetWatched(first, true);
    t["Shy"]->SetWatched(first, true);
    t["Shy"]->SetWatched(second, true);
    // Building the tree left transforms marked as moved. Reading every one works them out, so the
    // first step starts with nothing marked and its move can reach the whole tree.
    for (auto& [name, x] : t) (void)x->position();
    struct Step {
        const char* what;
        std::function<void()> change;
        // marked lists in name order the transforms whose pose version rose; heard lists the hook
        // calls in the order they came. With readAfter false the marks stay for the next step,
        // which is how the cut-off below an unread transform is tested.
        std::vector<std::string> marked;
        std::vector<std::string> heard;
        bool readAfter;
    };
    // A move marks its own transform again even if it is still unread, but goes no deeper from
    // there: the second root move marks Root alone. Likewise, moving the arm after its unread
    // fingers marks Arm, Fingers and Hand but skips Tip, which was marked along with the fingers.
    const Step steps[] = {
        {"root moved", [&] { t["Root"]->SetLocalPosition({5, 0, 0}); },
         {"Arm", "Fingers", "Hand", "Plain", "Root", "Shy", "Tip"}, {"first:Hand", "first:Shy"}, false},
        {"root moved again before any read", [&] { t["Root"]->SetLocalRotation(Quat::Euler(0, 30, 0)); }, {"Root"}, {},
         true},
        {"arm moved", [&] { t["Arm"]->SetLocalScale({2, 2, 2}); }, {"Arm", "Fingers", "Hand", "Tip"}, {"first:Hand"},
         false},
        {"tip read, then the arm moved again", [&] {
             (void)t["Tip"]->position();
             // Reading Tip also works out Fingers and Arm above it, so this move passes through
             // both down to Tip again. Hand was not read, but as a direct child of Arm it is still
             // reached, and its hook is called once more.
             t["Arm"]->SetLocalPosition({0, 4, 0});
         },
         {"Arm", "Fingers", "Hand", "Tip"}, {"first:Hand"}, true},
        {"fingers moved", [&] { t["Fingers"]->SetLocalPosition({1, 1, 0}); }, {"Fingers", "Tip"}, {}, false},
        {"arm moved after its fingers", [&] { t["Arm"]->SetLocalPosition({0, 3, 0}); }, {"Arm", "Fingers", "Hand"},
         {"first:Hand"}, true},
        {"tip moved", [&] { t["Tip"]->SetLocalPosition({0, -1, 0}); }, {"Tip"}, {}, false},
        {"shy moved: only the first hook still watches it", [&] { t["Shy"]->SetLocalPosition({0, 0, 9}); }, {"Shy"},
         {"first:Shy"}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::map<std::string, uint32_t> before;
        for (auto& [name, x] : t) {
            // Versions are noted and flags cleared for each transform before the change, so
            // whatever differs afterwards comes from this step.
            before[name] = x->PoseVersion();
            x->hasChanged = false;
        }
        events.clear();
        step.change();
        std::vector<std::string> marked;
        for (auto& [name, x] : t) {
            // The flag and the version must agree both ways: neither may change without the other.
            EXPECT_EQ(x->hasChanged, x->PoseVersion() != before[name]) << name;
            if (x->PoseVersion() != before[name]) {
                // Exactly one higher: a single move may not count a transform twice.
                EXPECT_EQ(x->PoseVersion(), before[name] + 1) << name;
                marked.push_back(name);
            }
        }
        EXPECT_EQ(marked, step.marked);
        EXPECT_EQ(events, step.heard);
        // Reading here would clear the marks that the next step depends on.
        if (!step.readAfter) continue;
        for (auto& [name, x] : t) {
            // The position is read before the parent's matrix, so it has to be right without help
            // from that second read.
            const Vec3 p = x->position();
            const Vec3 want = x->parent() ? x->parent()->localToWorldMatrix().MultiplyPoint3x4(x->localPosition())
                                          : x->localPosition();
            EXPECT_EQ(std::memcmp(&p, &want, sizeof p), 0) << name;
        }
    }
}

TEST_F(ObjectTest, LookAtFacesTheTarget) {
    SceneObject* o = tw.world().CreateObject("Eye");
    // The eye is at the origin, so its forward direction has to become +x.
    o->transform()->LookAt(Vec3(5, 0, 0));
    Vec3 f = o->transform()->forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
}

TEST_F(ObjectTest, FindsHonourInactiveAndComponentsInChildren) {
    World& w = tw.world();
    SceneObject* a = w.CreateObject("A");
    SceneObject* b = w.CreateObject("B", a->transform());
    b->AddComponent<Probe>();
    b->SetActive(false);
    EXPECT_EQ(w.FindObjectOfType<Probe>(), nullptr);
    EXPECT_NE(w.FindObjectOfType<Probe>(true), nullptr);
    // The search below A skips B's Probe while B is inactive; passing true, as in the next line,
    // includes it.
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_NE(a->GetComponentInChildren<Probe>(true), nullptr);
    b->SetActive(true);
    // The search starts at the object itself, so it finds B's own transform and not A's.
    EXPECT_EQ(b->GetComponentInParent<Transform>(), b->transform());
    EXPECT_EQ(w.FindObjectsOfType<Probe>().size(), 1u);
}

TEST_F(ObjectTest, DisabledComponentIsNotTickedAndStartsWhenEnabled) {
    auto* p = tw.world().CreateObject("A")->AddComponent<Probe>();
    // The Probe has had its create and enable but no frame yet, so its start is still owed. The
    // disable logged here is cleared with them.
    p->SetEnabled(false);
    events.clear();
    tw.Step();
    EXPECT_TRUE(events.empty());
    p->SetEnabled(true);
    tw.Step();
    // The enable comes from SetEnabled and the rest from the Step. There is no second create, as
    // that happened when the component was added.
    EXPECT_EQ(events, (std::vector<std::string>{"p:enable", "p:start", "p:fixed", "p:update", "p:late"}));
}

TEST_F(ObjectTest, DestroyingAComponentLeavesTheObject) {
    SceneObject* o = tw.world().CreateObject("A");
    auto* p = o->AddComponent<Probe>();
    tw.world().Destroy(p);
    // The lookup stops finding the component at once, before the frame that frees it.
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    tw.Step();
    // What is left is the transform, which the object holds as a component too.
    EXPECT_EQ(o->components().size(), 1u);
    EXPECT_TRUE(Ref<SceneObject>(o));
}

TEST_F(ObjectTest, AnObjectKeepsItsComponentsInOrderAsTheyComeAndGo) {
    // A few components are kept in the object's own record, more in a list of their own: order,
    // removal and the lifecycle are the same either way, and across the change between the two.
    for (int count : {1, 3, 4, 5, 9}) {
        SCOPED_TRACE(count);
        World& w = tw.world();
        SceneObject* o = w.CreateObject("Holder");
        std::vector<Probe*> probes;
        for (int i = 0; i < count; ++i) {
            probes.push_back(o->AddComponent<Probe>());
            probes.back()->label = "c" + std::to_string(i);
        }
        // The first, the last and every third go; the rest keep their order behind the transform.
        std::vector<Component*> kept{o->transform()};
        // With 5 Probes, numbers 0, 2 and 4 go and 1 and 3 stay; with 9, numbers 0, 2, 5 and 8 go.
        // With 1 the only Probe goes and just the transform is left, which is why the lookup below
        // may expect null.
        for (int i = 0; i < count; ++i)
            if (i == 0 || i == count - 1 || i % 3 == 2) w.Destroy(probes[size_t(i)]);
            else kept.push_back(probes[size_t(i)]);
        tw.Step();
        auto list = o->components();
        EXPECT_EQ(std::vector<Component*>(list.begin(), list.end()), kept);
        EXPECT_EQ(o->GetComponent<Probe>(), kept.size() > 1 ? kept[1] : nullptr);
        // Adding after removals must put the new Probe last, not into a gap left by one that went.
        Probe* late = o->AddComponent<Probe>();
        late->label = "late";
        kept.push_back(late);
        // Asked for again, since the earlier result was taken before the addition.
        list = o->components();
        EXPECT_EQ(std::vector<Component*>(list.begin(), list.end()), kept);

        std::vector<std::string> destroyed, expected;
        // The labels are collected before Destroy, because the Probes are gone after the Step.
        // Index 0 is the transform, which is no Probe and logs nothing, so the loop starts at 1.
        for (size_t i = 1; i < kept.size(); ++i) expected.push_back(static_cast<Probe*>(kept[i])->label + ":destroy");
        events.clear();
        w.Destroy(o);
        tw.Step();
        // Each Probe logs a disable as well, so only the destroy events are picked out, in the
        // order they came.
        for (const std::string& e : events)
            if (e.ends_with(":destroy")) destroyed.push_back(e);
        EXPECT_EQ(destroyed, expected) << "each once, in the object's order";
    }
}

}  // namespace
