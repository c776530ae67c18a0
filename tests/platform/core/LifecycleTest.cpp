// The object lifecycle under game code that throws, creates, adds and destroys from inside the
// engine's own callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Shared by the recorders of all tests in this program, so a test must clear it before relying on
// what it holds.
std::vector<std::string> g_events;
// Tells that an event happened at least once. Where a second call would be an error, the tests
// count entries with std::count instead.
bool Saw(const std::string& e) {
    for (const std::string& s : g_events)
        if (s == e) return true;
    return false;
}

// Notes every lifecycle callback under its label.
class Recorder : public Component {
public:
    std::string label = "r";
    // Registers the label as a field, which is how a clone comes to have its template's label. The
    // clone test expects "crate:create", so the label must be in place before OnCreate runs on the
    // copy.
    static void Describe(Fields& f) { f.Add("label", &Recorder::label); }
    void OnCreate() override { g_events.push_back(label + ":create"); }
    void OnEnable() override { g_events.push_back(label + ":enable"); }
    void OnStart() override { g_events.push_back(label + ":start"); }
    void OnUpdate() override { g_events.push_back(label + ":update"); }
    void OnDisable() override { g_events.push_back(label + ":disable"); }
    void OnDestroy() override { g_events.push_back(label + ":destroy"); }
};
QV_COMPONENT(Recorder);

// The places a Bomb can go off: the component callbacks, a resumed routine and a delayed call.
enum class Where { Create, Enable, Start, FixedStep, Update, LateUpdate, Disable, Destroy, Routine, Delayed };

// Throws from one callback: a standard exception, or a bare int as careless game code may.
class Bomb : public Component {
public:
    // Static, so the test picks the place before any Bomb exists, and a Bomb made by cloning
    // follows it without being set up.
    static inline Where where = Where::Create;
    static inline bool bareInt = false;
    // Called from every place with that place's own value, so a run throws from just the chosen
    // one. It may throw repeatedly, as with Update, which comes round each frame.
    void Fire(Where w) {
        if (w != where) return;
        // An int is not a std::exception, so a handler for that type alone would let it through.
        if (bareInt) throw 42;
        throw std::runtime_error("bomb went off");
    }
    // Throws after the co_await, so the exception comes out of the routine when it is resumed and
    // not out of the StartRoutine call in OnStart.
    Routine Fuse() {
        co_await NextFrame{};
        Fire(Where::Routine);
    }
    void OnCreate() override {
        // Registered before Fire, because a throw there ends OnCreate and nothing after it would
        // run.
        Calls().Add("Blow", [this] { Fire(Where::Delayed); });
        Fire(Where::Create);
    }
    void OnEnable() override { Fire(Where::Enable); }
    void OnStart() override {
        if (where == Where::Routine) StartRoutine(Fuse());
        // Uses the name registered in OnCreate. The call has to come due within the few frames the
        // test steps, or no error would be logged for this case.
        if (where == Where::Delayed) Invoke("Blow", 10);
        Fire(Where::Start);
    }
    void OnFixedStep() override { Fire(Where::FixedStep); }
    void OnUpdate() override { Fire(Where::Update); }
    void OnLateUpdate() override { Fire(Where::LateUpdate); }
    void OnDisable() override { Fire(Where::Disable); }
    void OnDestroy() override { Fire(Where::Destroy); }
};
QV_COMPONENT(Bomb);

// One parameter set; the name becomes the last part of the test's name.
struct BombCase {
    const char* name;
    Where where;
    bool bareInt;
};

class ThrowingCallbackTest : public ::testing::TestWithParam<BombCase> {
protected:
    // Runs before the test body, so the statics are set before the world and its first Bomb are
    // made.
    void SetUp() override {
        g_events.clear();
        Bomb::where = GetParam().where;
        Bomb::bareInt = GetParam().bareInt;
    }
};

// A clone whose component throws, beside another object destroyed in the same frame: every
// other callback still runs, the frame goes on, and everything is freed at its end.
TEST_P(ThrowingCallbackTest, IsLoggedAndTheLifecycleOfEverythingElseCompletes) {
    test::TestWorld tw;
    World& w = tw.world();
    LogCapture cap;
    SceneObject* tpl = w.CreateTemplate("Crate");
    SceneObject* tplKid = w.NewObject("Kid", tpl->transform(), true);
    w.FinishBuild(tpl);
    // The Bomb is added ahead of the Recorder on the same object, and another Recorder sits on the
    // child. If one throw cut short the walk over components or children, their events would be
    // missing.
    tpl->AddComponent<Bomb>();
    tpl->AddComponent<Recorder>()->label = "crate";
    tplKid->AddComponent<Recorder>()->label = "kid";

    SceneObject* crate = nullptr;
    // The create and enable callbacks run inside Clone, as the checks below show, so in those
    // cases the throw happens here and must not reach the caller.
    ASSERT_NO_THROW(crate = w.Clone(tpl));
    ASSERT_NE(crate, nullptr);
    SceneObject* kid = crate->transform()->Find("Kid")->object();
    EXPECT_TRUE(Saw("crate:create") && Saw("crate:enable"));
    EXPECT_TRUE(Saw("kid:create") && Saw("kid:enable"));
    EXPECT_TRUE(kid->activeInHierarchy());
    SceneObject* other = w.CreateObject("Other");
    other->AddComponent<Recorder>()->label = "other";

    // The start, step, update, routine and delayed cases go off during these frames.
    ASSERT_NO_THROW(tw.Step(3));
    EXPECT_TRUE(Saw("crate:update") && Saw("kid:update") && Saw("other:update"));

    // Taken before the destroys because the raw pointers dangle once the frame ends. A Ref tests
    // false when its object is gone.
    Ref<SceneObject> rc = crate, rk = kid, ro = other;
    // The kid is not destroyed by name; it has to go with its parent.
    w.Destroy(crate);
    w.Destroy(other);
    ASSERT_NO_THROW(tw.Step());
    EXPECT_TRUE(Saw("crate:destroy") && Saw("kid:destroy") && Saw("other:destroy"));
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rk);
    EXPECT_FALSE(ro);

    // One error naming the type, the object and what was thrown.
    const std::string message = GetParam().bareInt ? "unknown exception" : "bomb went off";
    // All three texts must be in the same entry. At least one is asked for, not exactly one, since
    // a Bomb in Update logs again on each frame.
    int found = 0;
    for (const LogEntry& e : cap.Entries())
        if (e.level == LogLevel::Error && e.text.find("Bomb") != std::string::npos &&
            e.text.find("Crate(Clone)") != std::string::npos && e.text.find(message) != std::string::npos)
            ++found;
    EXPECT_GE(found, 1) << "no error names Bomb on Crate(Clone) with " << message;
}

// Create and Destroy are run with both kinds of exception, the other places with one. The names
// must be unique, as gtest requires for the cases of one suite.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, ThrowingCallbackTest,
    ::testing::Values(BombCase{"Create", Where::Create, false}, BombCase{"CreateInt", Where::Create, true},
                      BombCase{"Enable", Where::Enable, false}, BombCase{"Start", Where::Start, true},
                      BombCase{"FixedStep", Where::FixedStep, true}, BombCase{"Update", Where::Update, true},
                      BombCase{"LateUpdate", Where::LateUpdate, true}, BombCase{"Disable", Where::Disable, false},
                      BombCase{"Destroy", Where::Destroy, false}, BombCase{"DestroyInt", Where::Destroy, true},
                      BombCase{"Routine", Where::Routine, true}, BombCase{"Delayed", Where::Delayed, true}),
    [](const ::testing::TestParamInfo<BombCase>& i) { return std::string(i.param.name); });

// A component whose enable callback throws still ends up enabled and ticked.
TEST(LifecycleTest, EnablingAComponentThatThrowsKeepsItConsistent) {
    g_events.clear();
    Bomb::where = Where::Enable;
    Bomb::bareInt = false;
    test::TestWorld tw;
    SceneObject* o = tw.world().CreateObject("Lamp");
    Bomb* b = nullptr;
    // Adding the component already calls OnEnable, so this is the first throw. The pointer must
    // still be returned, because the steps after it use it.
    ASSERT_NO_THROW(b = o->AddComponent<Bomb>());
    // Switching off and on again makes OnEnable throw a second time, now from SetEnabled.
    b->SetEnabled(false);
    ASSERT_NO_THROW(b->SetEnabled(true));
    EXPECT_TRUE(b->IsActiveAndEnabled());
    tw.Step();
    EXPECT_TRUE(b->IsStarted());
}

// A facility that fails in one of its phases does not cost the frame its destroys.
class FailingModule : public EngineModule {
public:
    FailingModule() {
        // Throws an int from a phase handler, which is engine code and not a component callback,
        // so it needs its own guard in the frame loop.
        On(FramePhase::Render, [] { throw 7; });
    }
};

TEST(LifecycleTest, AFailingFacilityLeavesTheRestOfTheFrame) {
    test::TestWorld tw;
    LogCapture cap;
    FailingModule m;
    tw.engine().AddModule(&m);
    Ref<SceneObject> doomed = tw.world().CreateObject("Doomed");
    // Queued before the step, so the object is still waiting to be freed when the Render handler
    // throws. The frame has to get past that to reach its destroys.
    tw.world().Destroy(doomed.get());
    ASSERT_NO_THROW(tw.Step());
    EXPECT_FALSE(doomed);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "FailingModule"));
    // The module is a local declared after the world and is gone before it, so it must be taken
    // out of the engine while both still exist.
    tw.engine().RemoveModule(&m);
}

// What a dying object's own callbacks hang under it or add to it dies with it.
enum class Late { ChildInDisable, ChildInDestroy, ComponentsInDisable, ComponentsInDestroy };

// Makes new things from inside its own OnDisable or OnDestroy, at a moment when its object is
// already being taken down.
class LateSpawner : public Component {
public:
    static inline Late mode = Late::ChildInDisable;
    // Static so that it outlives the spawner. The common base type lets one list watch both
    // objects and components.
    static inline std::vector<Ref<EngineObject>> made;
    void Spawn() {
        // Child modes hang a new object with a Recorder below the dying one; the other two add
        // components to the dying object itself.
        if (mode == Late::ChildInDisable || mode == Late::ChildInDestroy) {
            SceneObject* c = object()->world()->CreateObject("Late", transform());
            made.push_back(Ref<EngineObject>(c));
            made.push_back(Ref<EngineObject>(c->AddComponent<Recorder>()));
            c->transform()->position();  // reads the parent's pose through the cache
        } else {
            // Enough to move the object's component list elsewhere in memory.
            for (int i = 0; i < 16; ++i) made.push_back(Ref<EngineObject>(object()->AddComponent<Recorder>()));
        }
    }
    void OnDisable() override {
        if (mode == Late::ChildInDisable || mode == Late::ComponentsInDisable) Spawn();
    }
    void OnDestroy() override {
        if (mode == Late::ChildInDestroy || mode == Late::ComponentsInDestroy) Spawn();
    }
};
QV_COMPONENT(LateSpawner);

TEST(LifecycleTest, WhatDestroyCallbacksCreateUnderTheDyingObjectIsFreedWithIt) {
    for (Late mode : {Late::ChildInDisable, Late::ChildInDestroy, Late::ComponentsInDisable, Late::ComponentsInDestroy}) {
        SCOPED_TRACE(int(mode));
        g_events.clear();
        test::TestWorld tw;
        World& w = tw.world();
        LateSpawner::mode = mode;
        LateSpawner::made.clear();
        SceneObject* parent = w.CreateObject("Parent");
        parent->transform()->SetPosition({5, 0, 0});
        SceneObject* o = w.CreateObject("Dying", parent->transform());
        o->AddComponent<LateSpawner>();
        // Added after the spawner, so its destroy event arrives only if the walk over the
        // components survives the list growing and moving in the middle of it.
        o->AddComponent<Recorder>()->label = "sibling";
        // Counts Parent and Dying but nothing made later, hence the "before - 2" expected at the
        // end.
        size_t before = w.ObjectCount();
        tw.Step();
        // Destroys the parent, so the spawner's object is reached through the tree and not as the
        // target itself.
        w.Destroy(parent);
        tw.Step();
        EXPECT_TRUE(Saw("sibling:destroy"));
        ASSERT_FALSE(LateSpawner::made.empty());
        for (auto& r : LateSpawner::made) EXPECT_FALSE(r) << "left alive after its parent was freed";
        EXPECT_EQ(w.ObjectCount(), before - 2);
        // One more frame, to show that nothing queued during the teardown still points at freed
        // objects.
        tw.Step();
    }
}

// A dying object's callbacks that change its tree in other ways: free a child at once, move a child
// out of the tree, move another object in under it.
enum class Reshape { FreeChildNow, MoveChildOut, MoveOutsiderIn };

// Sits on the root of a dying tree and changes that tree once, either in OnDisable or in
// OnDestroy.
class Reshaper : public Component {
public:
    static inline Reshape mode = Reshape::FreeChildNow;
    static inline bool inDestroy = false;
    Ref<SceneObject> child, outsider;
    // Finds its targets through Refs set by the test beforehand. Each branch alters the child list
    // of a tree that is being taken down.
    void Act() {
        World& w = *object()->world();
        if (mode == Reshape::FreeChildNow) w.DestroyImmediate(child.get());
        else if (mode == Reshape::MoveChildOut) child->transform()->SetParent(nullptr);
        else outsider->transform()->SetParent(transform());
    }
    void OnDisable() override {
        if (!inDestroy) Act();
    }
    void OnDestroy() override {
        if (inDestroy) Act();
    }
};
QV_COMPONENT(Reshaper);

TEST(LifecycleTest, ATreeReshapedByItsOwnDestroyCallbacksIsFreedWhole) {
    // Three ways of reshaping times two callbacks gives six runs, each in a fresh world.
    for (Reshape mode : {Reshape::FreeChildNow, Reshape::MoveChildOut, Reshape::MoveOutsiderIn})
        for (bool inDestroy : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(mode) << (inDestroy ? " in OnDestroy" : " in OnDisable"));
            g_events.clear();
            test::TestWorld tw;
            World& w = tw.world();
            Reshaper::mode = mode;
            Reshaper::inDestroy = inDestroy;
            SceneObject* root = w.CreateObject("Root");
            // Held by Ref because a callback may free it before the frame's own destroys reach it.
            Ref<SceneObject> child = w.CreateObject("Child", root->transform());
            child->AddComponent<Recorder>()->label = "child";
            Ref<SceneObject> grandchild = w.CreateObject("Grandchild", child->transform());
            grandchild->AddComponent<Recorder>()->label = "grandchild";
            Ref<SceneObject> outsider = w.CreateObject("Outsider");
            outsider->AddComponent<Recorder>()->label = "outsider";
            auto* r = root->AddComponent<Reshaper>();
            r->child = child.get();
            r->outsider = outsider.get();
            Ref<SceneObject> rootRef = root;
            const size_t before = w.ObjectCount();
            tw.Step();
            w.Destroy(root);
            tw.Step();
            EXPECT_FALSE(rootRef);
            EXPECT_FALSE(child) << "a child freed at once or moved out of a dying tree still goes";
            EXPECT_FALSE(grandchild);
            // Exactly one: zero would mean it slipped out of the teardown, two that it was freed
            // at once and then visited again.
            EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "child:destroy"), 1);
            EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "grandchild:destroy"), 1);
            if (mode == Reshape::MoveOutsiderIn) {
                EXPECT_FALSE(outsider) << "moved in under a dying tree, it goes with it";
                EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "outsider:destroy"), 1);
            } else {
                EXPECT_TRUE(outsider.IsLive());
                EXPECT_FALSE(Saw("outsider:destroy"));
            }
            tw.Step();
            // Root, child and grandchild make three; the outsider is the fourth when it was moved
            // in.
            EXPECT_EQ(w.ObjectCount(), before - (mode == Reshape::MoveOutsiderIn ? 4 : 3));
        }
}

// Frees another object of the same frame's destroys at once and makes one like it, which may take
// the freed object's place in memory.
class Replacer : public Component {
public:
    // The victim, which the test also queues for the same frame's destroys.
    Ref<SceneObject> other;
    // Static because the Replacer itself is freed in the frame that sets it.
    static inline Ref<SceneObject> made;
    void OnDestroy() override {
        World& w = *object()->world();
        // Freeing comes first and creating second, so the allocator has the chance to hand the
        // same memory to the replacement.
        w.DestroyImmediate(other.get());
        SceneObject* o = w.CreateObject("Replacement");
        o->AddComponent<Recorder>()->label = "replacement";
        made = o;
    }
};
QV_COMPONENT(Replacer);

TEST(LifecycleTest, AnObjectMadeWhereADestroyCallbackFreedOneIsNotFreedInItsPlace) {
    g_events.clear();
    test::TestWorld tw;
    World& w = tw.world();
    SceneObject* first = w.CreateObject("First");
    auto* r = first->AddComponent<Replacer>();
    SceneObject* second = w.CreateObject("Second");
    second->AddComponent<Recorder>()->label = "second";
    r->other = second;
    tw.Step();
    Ref<SceneObject> secondRef = second;
    // Both are queued in this order. When the callback of the first frees the second, the queue
    // still has an entry for it, and that entry must not be applied to whatever now lives at the
    // address.
    w.Destroy(first);
    w.Destroy(second);
    tw.Step();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "second:destroy"), 1);
    ASSERT_TRUE(Replacer::made.IsLive()) << "the new object was taken for the one freed before it";
    EXPECT_FALSE(Saw("replacement:disable"));
    EXPECT_FALSE(Saw("replacement:destroy"));
    // A further frame shows the replacement is a working part of the world and not merely still
    // allocated.
    tw.Step();
    EXPECT_TRUE(Saw("replacement:update"));
    // The static would otherwise keep referring to an object of this test's world after that world
    // is gone.
    Replacer::made.Reset();
}

TEST(LifecycleTest, WhatIsFreedAtOnceAfterItsDestroyIsNotFreedAgainAtTheEndOfTheFrame) {
    // Destroyed (so waiting for the end of the frame), then freed at once with its object; new
    // objects made right after may take the freed records' places in memory.
    enum Case { Object, Component, Child };
    // Each run queues a different thing: the object, its component or its child. Freeing the
    // object at once then takes all three, leaving the queue with an entry for something already
    // gone.
    for (Case what : {Object, Component, Child}) {
        SCOPED_TRACE(int(what));
        g_events.clear();
        test::TestWorld tw;
        World& w = tw.world();
        SceneObject* o = w.CreateObject("Going");
        auto* gone = o->AddComponent<Recorder>();
        gone->label = "going";
        SceneObject* child = w.CreateObject("Child", o->transform());
        child->AddComponent<Recorder>()->label = "child";
        tw.Step();
        if (what == Object) w.Destroy(o);
        if (what == Component) w.Destroy(gone);
        if (what == Child) w.Destroy(child);
        w.DestroyImmediate(o);
        std::vector<Ref<SceneObject>> fresh;
        // Several objects with the same kind of component make reuse of the freed memory more
        // likely.
        for (int i = 0; i < 4; ++i) {
            SceneObject* n = w.CreateObject("Fresh");
            n->AddComponent<Recorder>()->label = "fresh";
            fresh.push_back(n);
        }
        tw.Step();
        // One event each, whether the item was the one queued or went along with the object.
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "going:destroy"), 1);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "child:destroy"), 1);
        EXPECT_FALSE(Saw("fresh:destroy"));
        for (const Ref<SceneObject>& n : fresh) EXPECT_TRUE(n.IsLive());
    }
}

TEST(LifecycleTest, AChildCreatedUnderAnObjectAlreadyDestroyedThisFrameGoesWithIt) {
    test::TestWorld tw;
    World& w = tw.world();
    SceneObject* parent = w.CreateObject("Parent");
    // Only marks the parent; its memory stays valid until the end of the frame, so it can still be
    // named as a parent below.
    w.Destroy(parent);
    Ref<SceneObject> late = w.CreateObject("Late", parent->transform());
    // The new child takes over the destroyed state at birth, and Find already passes over it.
    EXPECT_TRUE(late->IsDestroyed());
    EXPECT_EQ(w.Find("Late"), nullptr);
    tw.Step();
    EXPECT_FALSE(late);
}

// A routine's frame, and whatever its locals hold, goes while its owner is still there.
struct OwnerCheck {
    Ref<Component> owner;
    bool* aliveAtEnd;
    // Runs when the routine's frame is destroyed. The && keeps it from following a reference that
    // is already empty.
    ~OwnerCheck() { *aliveAtEnd = bool(owner) && owner->object() != nullptr; }
};

class Waiter : public Component {
public:
    static inline bool ownerAliveWhenFrameWent = false;
    Routine Wait() {
        // Lives in the routine's frame. The loop never ends, so its destructor can run only when
        // the engine discards the frame.
        OwnerCheck check{this, &ownerAliveWhenFrameWent};
        for (;;) co_await NextFrame{};
    }
    void OnStart() override { StartRoutine(Wait()); }
};
QV_COMPONENT(Waiter);

// Destroys another object from its own OnDestroy, that is, while the frame's destroys are already
// being carried out.
class Dragger : public Component {
public:
    Ref<SceneObject> victim;
    void OnDestroy() override { object()->world()->Destroy(victim.get()); }
};
QV_COMPONENT(Dragger);

TEST(LifecycleTest, RoutineFramesGoBeforeTheirOwner) {
    // The waiter is destroyed directly, by another object's callback, or at once. In the second
    // case it is queued during the pass and must still be gone after the same step.
    enum How { Plain, Cascade, Immediate };
    for (How how : {Plain, Cascade, Immediate}) {
        SCOPED_TRACE(int(how));
        test::TestWorld tw;
        World& w = tw.world();
        SceneObject* waiter = w.CreateObject("Waiter");
        waiter->AddComponent<Waiter>();
        SceneObject* dragger = w.CreateObject("Dragger");
        dragger->AddComponent<Dragger>()->victim = waiter;
        // Lets OnStart run and leaves the routine suspended at its wait.
        tw.Step(2);
        // Cleared each time round, since the previous run left it true.
        Waiter::ownerAliveWhenFrameWent = false;
        Ref<SceneObject> rw = waiter;
        if (how == Plain) w.Destroy(waiter);
        if (how == Cascade) w.Destroy(dragger);
        if (how == Immediate) w.DestroyImmediate(waiter);
        tw.Step();
        EXPECT_FALSE(rw);
        EXPECT_TRUE(Waiter::ownerAliveWhenFrameWent);
    }
}

TEST(LifecycleTest, CloneIntoItsOwnSubtreeIsRefused) {
    test::TestWorld tw;
    World& w = tw.world();
    LogCapture cap;
    SceneObject* car = w.CreateObject("Car");
    SceneObject* wheel = w.CreateObject("Wheel", car->transform());
    SceneObject* tpl = w.CreateTemplate("Effect");
    SceneObject* tplKid = w.NewObject("Spark", tpl->transform(), true);
    w.FinishBuild(tpl);
    // Taken before the attempts, to show that a refused clone leaves no partial copy behind.
    size_t objects = w.ObjectCount();
    // Refused for a descendant, for the object itself and for a part inside a template. The copy
    // would become part of what is being copied.
    EXPECT_EQ(w.Clone(car, wheel->transform()), nullptr);
    EXPECT_EQ(w.Clone(car, car->transform()), nullptr);
    EXPECT_EQ(w.Clone(tpl, tplKid->transform()), nullptr);
    EXPECT_EQ(cap.Count(LogLevel::Error), 3);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Car"));
    EXPECT_EQ(w.ObjectCount(), objects);
    EXPECT_EQ(wheel->transform()->childCount(), 0);
    EXPECT_EQ(tplKid->transform()->childCount(), 0);
    // Under its own parent or a sibling is fine.
    SceneObject* spare = w.Clone(wheel, car->transform());
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->transform()->parent(), car->transform());
}

TEST(LifecycleTest, MovesBetweenATemplateAndTheWorldAreRefused) {
    test::TestWorld tw;
    World& w = tw.world();
    LogCapture cap;
    SceneObject* tpl = w.CreateTemplate("Tpl");
    // Part is the template's one child, the count that must be unchanged after the refused move
    // below.
    SceneObject* inTpl = w.NewObject("Part", tpl->transform(), true);
    w.FinishBuild(tpl);
    SceneObject* live = w.CreateObject("Live");
    auto* rec = live->AddComponent<Recorder>();

    // A refused move leaves the parent as it was, here none, and must not switch off the object or
    // its component on the way.
    live->transform()->SetParent(tpl->transform());
    EXPECT_EQ(live->transform()->parent(), nullptr);
    EXPECT_TRUE(live->activeInHierarchy());
    EXPECT_TRUE(rec->IsActiveAndEnabled());
    EXPECT_EQ(tpl->transform()->childCount(), 1);

    // The opposite direction is refused as well. The part stays under its template and stays
    // inactive.
    inTpl->transform()->SetParent(live->transform());
    EXPECT_EQ(inTpl->transform()->parent(), tpl->transform());
    EXPECT_EQ(live->transform()->childCount(), 0);
    EXPECT_FALSE(inTpl->activeInHierarchy());
    EXPECT_EQ(cap.Count(LogLevel::Error), 2);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "between a template and the world"));
}

}  // namespace
