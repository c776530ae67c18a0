// Content files: objects, components, fields, references, templates, errors.
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Loads small XML scenes and templates from text and compares the resulting objects, component
// fields and log with what the text says. The component types declared here name their fields in
// Describe, and those names are the attributes and child elements the XML uses. A LogCapture taken
// before a load collects its errors, so a test can prove both that a fault was reported and that
// the rest still loaded. Layer names are static state outside the test world, so tests that load
// them put them back with Layers::Reset. The last test runs the same loader over the content
// folder.
enum class Gear { Park, Drive, Reverse };
QV_ENUM_NAMES(Gear, "Park", "Drive", "Reverse")

struct Slot {
    float dist = 1;
    Vec3 offset;
    static void Describe(Fields& f) {
        f.Add("dist", &Slot::dist);
        f.Add("offset", &Slot::offset);
    }
};

// Holds one field of each kind the scene text sets: plain values, an enum, references to an object
// and to a transform, a list of structs, a list of numbers and a curve. The initial values matter,
// because a rejected attribute must leave them standing: count stays 1 when its text is not a
// number.
class Loaded : public Component {
public:
    float speed = 5;
    int count = 1;
    bool flag = false;
    std::string title;
    Color tint = Color::White();
    Gear gear = Gear::Park;
    Ref<SceneObject> other;
    Ref<Transform> spot;
    std::vector<Slot> slots;
    std::vector<float> numbers;
    AnimationCurve curve;
    static void Describe(Fields& f) {
        f.Add("speed", &Loaded::speed);
        f.Add("count", &Loaded::count);
        f.Add("flag", &Loaded::flag);
        f.Add("title", &Loaded::title);
        f.Add("tint", &Loaded::tint);
        f.Add("gear", &Loaded::gear);
        f.Add("other", &Loaded::other);
        f.Add("spot", &Loaded::spot);
        f.Add("slots", &Loaded::slots);
        f.Add("numbers", &Loaded::numbers);
        f.Add("curve", &Loaded::curve);
    }
};
QV_COMPONENT(Loaded);

// A list item that holds a reference. The reference is filled in after the list has been read, so
// the items must not be replaced or moved in between.
struct Spot {
    Ref<SceneObject> at;
    static void Describe(Fields& f) { f.Add("at", &Spot::at); }
};

class Holder : public Component {
public:
    std::vector<Spot> spots;
    static void Describe(Fields& f) { f.Add("spots", &Holder::spots); }
};
QV_COMPONENT(Holder);


// Car refers to Ground and to its own Seat before either has been read, so references can only be
// resolved once the objects exist. In numbers the semicolon separates items and a comma is a
// decimal mark: "1;2,5; 3" gives 1, 2.5 and 3.
const char* kScene = R"(<scene>
  <object name="Car" tag="Player" layer="Car" pos="1 2 3" rot="0 90 0">
    <Loaded speed="12.5" count="3" flag="true" title="Fast one" tint="#ff000080" gear="Drive"
            other="Ground" spot="Car/Seat" numbers="1;2,5; 3" curve="0 0 1 1; 1 1 1 1">
      <slots><item dist="2" offset="0 1 0"/><item dist="4"/></slots>
    </Loaded>
    <object name="Seat" pos="0 0.5 0"/>
  </object>
  <object name="Ground" active="false"/>
</scene>)";

TEST(ContentTest, LoadsObjectsComponentsAndEveryKindOfField) {
    test::TestWorld tw;
    // Must come before the scene is loaded: the object gives its layer by name, and only this
    // table turns "Car" into 9.
    ASSERT_TRUE(Layers::LoadText(R"(<layers><layer index="0" name="Default"/><layer index="9" name="Car"/></layers>)",
                                 "test"));
    LogCapture cap;
    auto roots = Content::LoadSceneText(tw.world(), kScene, "test.scene.xml");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
    SceneObject* car = roots[0];
    EXPECT_EQ(car->tag, "Player");
    EXPECT_EQ(car->layer(), 9);
    // A yaw of 90 degrees turns forward from +z to +x, so x is 1.
    EXPECT_NEAR(car->transform()->forward().x, 1, 1e-5);
    auto* l = car->GetComponent<Loaded>();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->speed, 12.5f);
    EXPECT_EQ(l->count, 3);
    EXPECT_TRUE(l->flag);
    EXPECT_EQ(l->title, "Fast one");
    // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(l->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(l->gear, Gear::Drive);
    EXPECT_EQ(l->other.get(), roots[1]);
    EXPECT_FALSE(roots[1]->activeSelf());
    // The path in the file starts at a root object, "Car/Seat", while Find starts below the
    // transform it is called on, so here it is just "Seat".
    EXPECT_EQ(l->spot.get(), car->transform()->Find("Seat"));
    ASSERT_EQ(l->slots.size(), 2u);
    EXPECT_FLOAT_EQ(l->slots[0].offset.y, 1);
    EXPECT_FLOAT_EQ(l->slots[1].dist, 4);
    EXPECT_EQ(l->numbers, (std::vector<float>{1, 2.5f, 3}));
    EXPECT_NEAR(l->curve.Evaluate(0.5f), 0.5f, 1e-5);
    Layers::Reset();
}

TEST(ContentTest, UnknownFieldsTypesAndReferencesAreReportedAndTheRestLoads) {
    test::TestWorld tw;
    LogCapture cap;
    // One scene with four separate faults: an unknown field, a value that does not parse, a
    // reference to nothing and an unknown component type. Each must give its own error without
    // stopping the good parts around it.
    auto roots = Content::LoadSceneText(tw.world(), R"(<scene>
      <object name="A">
        <Loaded speed="7" wings="2" count="many" other="Nowhere/At/All"/>
        <NoSuchType x="1"/>
        <object name="B"><Loaded title="kept"/></object>
      </object></scene>)",
                                        "broken.scene.xml");
    ASSERT_EQ(roots.size(), 1u);
    auto* l = roots[0]->GetComponent<Loaded>();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->speed, 7);
    EXPECT_EQ(l->count, 1);  // bad value keeps the default
    EXPECT_FALSE(l->other);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "broken.scene.xml: A: field \"wings\": unknown field of Loaded"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "field \"count\": bad value \"many\""));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "A: unknown component type \"NoSuchType\""));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "broken reference \"Nowhere/At/All\""));
    // B comes after the unknown component inside A, so its title shows that reading went on past
    // that element.
    EXPECT_EQ(roots[0]->transform()->Find("B")->object()->GetComponent<Loaded>()->title, "kept");
}

TEST(ContentTest, MalformedFileIsAClearErrorWithNothingLoaded) {
    test::TestWorld tw;
    LogCapture cap;
    // The object element is never closed, so the text is not well-formed XML. The load gives no
    // roots at all rather than the part before the fault.
    auto roots = Content::LoadSceneText(tw.world(), "<scene><object name=\"A\"></scene>", "bad.scene.xml");
    EXPECT_TRUE(roots.empty());
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "bad.scene.xml: cannot read the scene"));
}

TEST(ContentTest, TemplatesAreNamedReferencedAndCloned) {
    test::TestWorld tw;
    World& w = tw.world();
    // The root object has no name here; the last argument is what the template is looked up by.
    // The path "Wheel" is relative to the template's own root.
    SceneObject* t = Content::TemplateFromText(w, R"(<object><Loaded title="tpl" spot="Wheel"/><object name="Wheel"/></object>)",
                                               "Racer");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsTemplate());
    EXPECT_EQ(Content::Template(w, "Racer"), t);
    auto roots = Content::LoadSceneText(w, R"(<scene><object name="Spawner"><Loaded other="Racer"/></object></scene>)",
                                        "s.scene.xml");
    auto* l = roots[0]->GetComponent<Loaded>();
    // No scene object is called Racer, so the reference falls to the template of that name. It
    // points to the template itself, not to a copy, which is why Clone is called on it next.
    EXPECT_EQ(l->other.get(), t);
    SceneObject* c = w.Clone(l->other.get());
    // Cloning redirects references that point inside the copied tree. Without that, spot would
    // still be the template's Wheel, and all clones would share it.
    EXPECT_EQ(c->GetComponent<Loaded>()->spot.get(), c->transform()->Find("Wheel"));
    // A name with path parts finds no template and gives null.
    EXPECT_EQ(Content::Template(w, "../etc/passwd"), nullptr);
}

TEST(ContentTest, TemplateInstancesCopyTheTemplateAndTakeTheirOwnChanges) {
    test::TestWorld tw;
    World& w = tw.world();
    Content::TemplateFromText(w, R"(<object name="Lamp" layer="9"><Loaded title="lamp" speed="2" spot="Head"/>
                                      <object name="Head" pos="1 6 0"/></object>)",
                              "Lamp");
    LogCapture cap;
    // The scene covers a plain instance, an instance with its own name, component and child, and
    // one whose template does not exist. Keeper's path goes through Lamp 2 to Head, a child that
    // only the template supplies, so references must be resolved after the instances are built.
    auto roots = Content::LoadSceneText(w, R"(<scene>
      <object name="Street">
        <object template="Lamp" pos="10 0 0"/>
        <object name="Lamp 2" template="Lamp" pos="20 0 0" rot="0 90 0" active="false">
          <Loaded count="7"/>
          <object name="Sign"/>
        </object>
        <object name="Ghost" template="NoSuchLamp"/>
      </object>
      <object name="Keeper"><Loaded other="Street/Lamp 2/Head"/></object></scene>)",
                                        "street.scene.xml");
    ASSERT_EQ(roots.size(), 2u);
    Transform* street = roots[0]->transform();
    // Ghost counts as the third child: a missing template is an error, but the object is still
    // created, so its siblings keep their places.
    ASSERT_EQ(street->childCount(), 3);
    SceneObject* a = street->GetChild(0)->object();
    SceneObject* b = street->GetChild(1)->object();
    EXPECT_EQ(a->name, "Lamp");
    EXPECT_EQ(b->name, "Lamp 2");
    EXPECT_FALSE(a->IsTemplate());
    EXPECT_EQ(a->layer(), 9);
    EXPECT_NEAR(a->transform()->position().x, 10, 1e-6);
    // Head sits at (1, 6, 0) in the lamp. A yaw of 90 degrees takes that to (0, 6, -1), and the
    // instance's position adds 20 to x, giving (20, 6, -1).
    EXPECT_NEAR(b->transform()->Find("Head")->position().z, -1, 1e-4);  // the template's child, turned
    EXPECT_NEAR(b->transform()->Find("Head")->position().x, 20, 1e-4);
    // Fields come from the template; references inside it point into the instance.
    auto* la = a->GetComponent<Loaded>();
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->title, "lamp");
    EXPECT_EQ(la->spot.get(), a->transform()->Find("Head"));
    // The instance's own element adds a component, a child and its active flag.
    EXPECT_FALSE(b->activeSelf());
    // A component element in the instance is added beside the template's one of the same type, not
    // merged into it. Index 0 is the template's copy and index 1 is the one with count 7.
    EXPECT_EQ(b->GetComponents<Loaded>().size(), 2u);
    EXPECT_EQ(b->GetComponents<Loaded>()[1]->count, 7);
    EXPECT_NE(b->transform()->Find("Sign"), nullptr);
    // Scene references reach into instances.
    EXPECT_EQ(roots[1]->GetComponent<Loaded>()->other.get(), b->transform()->Find("Head")->object());
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "missing template \"NoSuchLamp\""));
    EXPECT_EQ(street->GetChild(2)->object()->name, "Ghost");
}

// Nesting far beyond the limit is refused with one error, not a stack overflow; the objects
// above the limit load, in scenes and in templates alike.
TEST(ContentTest, DeepNestingStopsAtTheLimitWithAnError) {
    const int levels = 20000;
    std::string nested;
    for (int i = 0; i < levels; ++i) nested += "<object name=\"N\">";
    for (int i = 0; i < levels; ++i) nested += "</object>";
    // Counts levels along the first child at each step, the starting object included, so a lone
    // object has depth 1. It loops instead of recursing, so measuring a very deep tree could not
    // itself overflow the stack.
    auto depthOf = [](SceneObject* o) {
        int d = 0;
        for (Transform* t = o->transform(); t; t = t->children().empty() ? nullptr : t->children()[0]) ++d;
        return d;
    };
    {
        test::TestWorld tw;
        LogCapture cap;
        auto roots = Content::LoadSceneText(tw.world(), "<scene>" + nested + "</scene>", "deep.scene.xml");
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_EQ(depthOf(roots[0]), Content::kMaxDepth);
        // One error for the whole branch: with 20000 levels and a limit of 100, an error for each
        // refused object would give 19900.
        EXPECT_EQ(cap.Count(LogLevel::Error), 1);
        EXPECT_TRUE(cap.Contains(LogLevel::Error, "deep.scene.xml: N/N/N"));
        EXPECT_TRUE(cap.Contains(LogLevel::Error, "objects nest deeper than 100 levels"));
    }
    test::TestWorld tw;
    LogCapture cap;
    // The outermost object is the template's root here and counts as level 1, so the same limit
    // gives the same depth as in a scene.
    SceneObject* t = Content::TemplateFromText(tw.world(), nested, "Deep");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(depthOf(t), Content::kMaxDepth);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "template Deep: "));
}

// A field given twice in one element keeps its first value with an error; a list with deferred
// references is not refilled under them (the sanitizer build sees the old fault).
TEST(ContentTest, RepeatedFieldElementsAreReportedAndTheFirstKept) {
    test::TestWorld tw;
    LogCapture cap;
    // P and Q come after Holder, so the references in spots are still waiting when the second
    // spots element is read. That second list is longer and starts with Q, so refilling the field
    // would show up in both the size and the order.
    auto roots = Content::LoadSceneText(tw.world(), R"(<scene>
      <object name="A">
        <Loaded>
          <slots><item dist="2"/><item dist="3"/></slots>
          <slots><item dist="9"/></slots>
        </Loaded>
        <Holder>
          <spots><item at="A/P"/><item at="A/Q"/></spots>
          <spots><item at="A/Q"/><item at="A/P"/><item at="A/P"/></spots>
        </Holder>
        <object name="P"/>
        <object name="Q"/>
      </object></scene>)",
                                        "twice.scene.xml");
    ASSERT_EQ(roots.size(), 1u);
    auto* l = roots[0]->GetComponent<Loaded>();
    ASSERT_EQ(l->slots.size(), 2u);
    EXPECT_FLOAT_EQ(l->slots[1].dist, 3);
    auto* h = roots[0]->GetComponent<Holder>();
    ASSERT_EQ(h->spots.size(), 2u);
    EXPECT_EQ(h->spots[0].at.get(), roots[0]->transform()->Find("P")->object());
    EXPECT_EQ(h->spots[1].at.get(), roots[0]->transform()->Find("Q")->object());
    EXPECT_TRUE(cap.Contains(LogLevel::Error,
                             "twice.scene.xml: A: field \"slots\": given more than once in Loaded; the first is kept"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "field \"spots\": given more than once in Holder"));
    // Just the two repeated elements are reported; a reference lost on the way would add to the
    // count.
    EXPECT_EQ(cap.Count(LogLevel::Error), 2);
}

// Values that would make a NaN or an overflow in the simulation are reported with file, object
// and field, and the field takes its documented default.
TEST(ContentTest, OutOfRangeValuesAreReportedAndTakeTheDefault) {
    struct Case {
        const char* component;  // the element with one bad value
        const char* message;    // what the error says after the object path
        // Reads the value back through the body's own getter, so the test sees what the simulation
        // would use and not the text that was loaded.
        float (*value)(const Body&);
        float expected;
    };
    auto mass = [](const Body& b) { return b.mass(); };
    // 3.4e38 still fits in a float, so a test for finite values would let it through; the upper
    // limit of 1e6 is what refuses it. The angularDrag case falls back to 0.05 and not to 0, which
    // shows that a bad value takes the field's default and is not clamped to the nearest allowed
    // one.
    const Case cases[] = {
        {R"(<Body mass="3.4e38"/>)", "field \"mass\" of Body: 3.4e+38 is not above 0 and at most 1e+06; using 1", mass,
         1},
        {R"(<Body mass="0"/>)", "field \"mass\" of Body: 0 is not above 0 and at most 1e+06; using 1", mass, 1},
        {R"(<Body mass="-1200"/>)", "field \"mass\" of Body: -1200 is not above 0", mass, 1},
        {R"(<Body mass="1200" drag="-1"/>)", "field \"drag\" of Body: -1 is not at least 0; using 0",
         [](const Body& b) { return b.drag(); }, 0},
        {R"(<Body angularDrag="-0.5"/>)", "field \"angularDrag\" of Body: -0.5 is not at least 0; using 0.05",
         [](const Body& b) { return b.angularDrag(); }, 0.05f},
    };
    for (const Case& c : cases) {
        test::TestWorld tw;
        LogCapture cap;
        // The body sits one level down so that the error has to give the whole path, "Car/Hull",
        // and not just the object's name.
        auto roots = Content::LoadSceneText(
            tw.world(), std::string("<scene><object name=\"Car\"><object name=\"Hull\">") + c.component +
                            "</object></object></scene>",
            "values.scene.xml");
        ASSERT_EQ(roots.size(), 1u);
        const Body* body = roots[0]->transform()->Find("Hull")->object()->GetComponent<Body>();
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(c.value(*body), c.expected) << c.component;
        EXPECT_TRUE(cap.Contains(LogLevel::Error, std::string("values.scene.xml: Car/Hull: ") + c.message))
            << c.component;
        // Exactly one error, so the good mass of 1200 beside the bad drag must pass without a
        // report.
        EXPECT_EQ(cap.Count(LogLevel::Error), 1) << c.component;
    }
}

TEST(ContentTest, TheShippedContentLoadsCleanly) {
    test::TestWorld tw;
    LogCapture cap;
    // Layers are loaded first because scene files may name them. The capture is already running,
    // so errors from this file count in the total at the end too.
    ASSERT_TRUE(Layers::Load(App::ContentDir() + "/layers.xml"));
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    for (const char* n : {"UI", "MiniMap", "Static", "CarDead", "Wheels_Ignore", "Car", "CarRespaum", "RayCast"})
        EXPECT_GE(Layers::NameToLayer(n), 0) << n;
    EXPECT_FALSE(Layers::Collides(Layers::NameToLayer("CarRespaum"), Layers::NameToLayer("Car")));
    EXPECT_TRUE(Layers::Collides(Layers::NameToLayer("Car"), Layers::NameToLayer("Car")));
    // Each scene gets a world of its own, so a reference cannot be satisfied by an object left
    // over from the scene before. The one capture outside the loop collects the errors of all of
    // them.
    for (const std::string& s : Content::SceneNames()) {
        test::TestWorld one;
        Content::LoadScene(one.world(), s);
    }
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
    EXPECT_TRUE(Content::SceneExists("Main"));
    EXPECT_FALSE(Content::SceneExists("NoSuchScene"));
    Layers::Reset();
}

}  // namespace
