// List, component, text, mesh and developer-overlay utilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/RQ_Help_Settings_iOS.h"
#include "library/RQ_LinesOnScreen.h"
#include "library/RQ_Zelqa_Curve.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/Debug.h"
#include "platform/render/Material.h"
#include "support/TestWorld.h"

using H = RQ_Zelqa_Help;
using eng::Vec2;
using eng::Vec3;

namespace {

// Holds a number, a string and an object reference, so the copy test covers three different kinds
// of value.
class Part : public eng::Component {
public:
    float mass = 1;
    std::string label = "part";
    eng::Ref<eng::SceneObject> link;
    static void Describe(eng::Fields& f) {
        f.Add("mass", &Part::mass);
        f.Add("label", &Part::label);
        f.Add("link", &Part::link);
    }
};
QV_COMPONENT(Part);

// Differs from Part by one field and by its type, which is what the lookup and copy tests below
// depend on.
class HeavyPart : public Part {
public:
    float extra = 0;
    static void Describe(eng::Fields& f) {
        // The base description has to be called explicitly; without it only extra would be
        // registered and the inherited fields would be missing.
        Part::Describe(f);
        f.Add("extra", &HeavyPart::extra);
    }
};
QV_COMPONENT(HeavyPart);

}  // namespace

TEST(RQ_Lists, SwapRemoveAndFriends) {
    std::vector<std::string> v = {"a", "b", "c"};
    // The last element is moved into the gap, so {a, b, c} becomes {c, b}. Removal needs no
    // shifting, but the order of the list is lost.
    H::RemoveFast(v, std::string("a"));
    EXPECT_EQ(v, (std::vector<std::string>{"c", "b"}));
    H::RemoveFast(v, std::string("b"));  // the last one
    EXPECT_EQ(v, (std::vector<std::string>{"c"}));
    // A value that is not in the list changes nothing, so the next call still finds "c" and
    // empties it.
    H::RemoveFast(v, std::string("zz"));
    H::RemoveFast(v, std::string("c"));
    EXPECT_TRUE(H::isEmpty(v));

    std::vector<int> ints = {5, 6, 7};
    H::RemoveFast(ints, 0);  // an index for lists of int
    EXPECT_EQ(ints, (std::vector<int>{7, 6}));
    // The list holds two elements, so 2 is one past the end and -1 lies before the start. Both are
    // ignored.
    H::RemoveFast(ints, 2);
    H::RemoveFast(ints, -1);
    EXPECT_EQ(H::Size(ints), 2);

    EXPECT_TRUE(H::AddIfNotExits(ints, 9));
    // The result tells whether the value was added; a duplicate is refused and the list stays as
    // it was.
    EXPECT_FALSE(H::AddIfNotExits(ints, 9));
    EXPECT_EQ(ints, (std::vector<int>{7, 6, 9}));
    EXPECT_TRUE(H::isExists(ints, 6));
    EXPECT_TRUE(H::NotEmpty(ints));
    EXPECT_EQ(H::Back(ints), 9);
    // Back only looks, PopBack also removes, which is why the last element read below is 6.
    EXPECT_EQ(H::PopBack(ints), 9);
    int last = 0;
    H::Last_NoAlloc(ints, last);
    EXPECT_EQ(last, 6);

    std::vector<eng::Ref<eng::SceneObject>> refs;
    // An empty list of references gives a null reference, so the caller must check it before use.
    EXPECT_EQ(H::Back(refs).get(), nullptr);
    std::vector<Vec2*> ptrs;
    EXPECT_EQ(H::PopBack(ptrs), nullptr);  // empty: nothing to pop
    EXPECT_TRUE(ptrs.empty());
}

TEST(RQ_Lists, ChildByNameAndComponentCopies) {
    eng::test::TestWorld tw;
    auto& w = tw.world();
    eng::SceneObject* root = w.CreateObject("root");
    eng::SceneObject* first = w.CreateObject("wheel", root->transform());
    // Shares its name with the first child on purpose: the lookup must return the component of the
    // child created first.
    eng::SceneObject* second = w.CreateObject("wheel", root->transform());
    eng::SceneObject* grand = w.CreateObject("deep", first->transform());
    Part* p1 = first->AddComponent<Part>();
    second->AddComponent<Part>();
    grand->AddComponent<Part>();
    EXPECT_EQ(H::GetChildByName<Part>(root->transform(), "wheel"), p1);
    EXPECT_EQ(H::GetChildByName<Part>(root->transform(), "deep"), nullptr);  // grandchildren not searched
    // The name matches, but the child carries a plain Part, and a base component does not satisfy
    // a request for the derived type.
    EXPECT_EQ(H::GetChildByName<HeavyPart>(root->transform(), "wheel"), nullptr);

    p1->mass = 80;
    p1->label = "door";
    p1->link = grand;
    eng::SceneObject* loose = w.CreateObject("loose");
    // Creates a new Part on the target and fills it from p1. The owner is not copied, so object()
    // is loose, while link still points at the same grand object and not at a duplicate.
    Part* copy = H::AddComponent(loose, p1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->object(), loose);
    EXPECT_EQ(copy->mass, 80);
    EXPECT_EQ(copy->label, "door");
    EXPECT_EQ(copy->link.get(), grand);

    HeavyPart* heavy = loose->AddComponent<HeavyPart>();
    EXPECT_EQ(H::GetCopyOf<Part>(heavy, p1), nullptr);  // a derived type is another type
    // The refused copy left the target alone: mass keeps its default 1 and does not become 80.
    EXPECT_EQ(heavy->mass, 1);
}

TEST(RQ_Text, SeparateByStep) {
    struct Case {
        const char* text;
        // True counts the groups from the end, so a short group comes first (1 234); false counts
        // from the start, so it comes last (123 4).
        bool last_of;
        const char* want;
    } cases[] = {{"1234567", true, "1 234 567"}, {"123", true, "123"}, {"1234", true, "1 234"},
                 {"", true, ""},                 {"123456", true, "123 456"}, {"1234", false, "123 4"}};
    for (const Case& c : cases) EXPECT_EQ(H::SeparateByStep(c.text, 3, " ", c.last_of), c.want) << c.text;
    // A step of zero cannot form groups, so the text comes back unchanged.
    EXPECT_EQ(H::SeparateByStep("12345", 0, " ", true), "12345");
}

TEST(RQ_Mesh, CalculateTangentsFollowsTheUvDirection) {
    eng::Mesh m;
    // A flat square in the xz plane with normals up; u follows x and v follows z, which makes the
    // expected tangent +x.
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    m.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    m.uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m.SetTriangles({0, 2, 1, 1, 2, 3});
    // Kept to show that computing tangents counts as a change to the mesh, which is visible
    // through a new version number.
    uint32_t before = m.Version();
    H::CalculateTangents(m);
    ASSERT_EQ(m.tangents.size(), 4u);
    for (const eng::Vec4& t : m.tangents) {
        EXPECT_NEAR(t.x, 1, 1e-5f);  // u grows along +x
        EXPECT_NEAR(t.y, 0, 1e-5f);
        EXPECT_NEAR(t.z, 0, 1e-5f);
        EXPECT_EQ(t.w, -1.0f);       // n x t = (0,1,0) x (1,0,0) = -z, against v's +z
    }
    EXPECT_NE(m.Version(), before);
    m.uv = {{0, 0}, {-1, 0}, {0, 1}, {-1, 1}};  // mirrored u
    H::CalculateTangents(m);
    EXPECT_NEAR(m.tangents[0].x, -1, 1e-5f);
    // Now n x t = (0,1,0) x (-1,0,0) = +z, the same way as v, so the sign in w flips to +1.
    EXPECT_EQ(m.tangents[0].w, 1.0f);
}

TEST(RQ_LinesOnScreen, DrawsQueuedSegmentsOnceAfterTheCameraRendered) {
    eng::test::TestWorld tw;
    // The build flag and the pending lines are global, so the flag is remembered here and both are
    // put back in order near the end of the test.
    bool wasDev = eng::App::IsDevelopmentBuild();
    eng::App::SetDevelopmentBuild(true);
    eng::ScreenLines::Pending().clear();
    auto* lines = tw.world().CreateObject("cam")->AddComponent<RQ_LinesOnScreen>();
    // Adding the component publishes it through the static me.
    EXPECT_EQ(RQ_LinesOnScreen::me.get(), lines);

    lines->OnPostRender();  // empty queue: nothing, no error
    {
        eng::LogCapture log;
        lines->Append(0, 0, 10, 10);
        // Without a material the segment is reported as an error and also dropped: further down
        // exactly two lines are drawn, not three.
        lines->OnPostRender();
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Please Assign a material on the inspector"));
        EXPECT_TRUE(eng::ScreenLines::Pending().empty());
    }
    lines->mat = std::make_shared<eng::Material>();
    lines->Append({1, 2}, {3, 4});
    lines->Append(5, 6, 7, 8);
    lines->OnPostRender();
    const auto& drawn = eng::ScreenLines::Pending();
    ASSERT_EQ(drawn.size(), 2u);
    // Screen points have two coordinates; the drawn line gets z = 0.
    EXPECT_EQ(drawn[1].a, Vec3(5, 6, 0));
    EXPECT_EQ(drawn[1].b, Vec3(7, 8, 0));
    EXPECT_EQ(drawn[0].color, eng::Color::Red());
    // Rendering empties the queue, so a segment has to be appended again for each frame in which
    // it should show.
    EXPECT_TRUE(lines->points.empty());

    eng::App::SetDevelopmentBuild(false);  // release: nothing is queued
    lines->Append(0, 0, 1, 1);
    EXPECT_TRUE(lines->points.empty());
    eng::App::SetDevelopmentBuild(wasDev);
    eng::ScreenLines::Pending().clear();

    tw.world().Destroy(lines->object());
    // The object is gone only after the world has stepped, so me is checked after this call.
    tw.Step();
    EXPECT_EQ(RQ_LinesOnScreen::me.get(), nullptr);
}

TEST(RQ_Zelqa_Curve, PrintCreateInfoLogsPasteableKeys) {
    // An infinite tangent and whole numbers are the awkward cases: the output must read
    // eng::kInfinity and 1.0f to be valid as C++ float literals.
    eng::AnimationCurve c(std::vector<eng::Keyframe>{{0, 1, 0, 0}, {2.5f, -3, 0.25f, eng::kInfinity}});
    eng::LogCapture log;
    RQ_Zelqa_Curve::PrintCreateInfo(c, "speed");
    ASSERT_EQ(log.Entries().size(), 1u);
    const std::string& t = log.Entries()[0].text;
    EXPECT_NE(t.find("2 keys"), std::string::npos);
    EXPECT_NE(t.find("{0.0f, 1.0f, 0.0f, 0.0f}"), std::string::npos) << t;
    EXPECT_NE(t.find("{2.5f, -3.0f, 0.25f, eng::kInfinity}"), std::string::npos) << t;
    EXPECT_TRUE(RQ_Help_Settings_iOS::isFastDevice());
}
