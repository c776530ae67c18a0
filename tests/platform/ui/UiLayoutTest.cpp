// Rect transforms against hand-computed rectangles, canvases, hit tests, event lists and texts.
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "support/TestWorld.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Checks UI layout on a canvas that fills an 800 x 600 screen, so expected rectangles can be
// worked out by hand in pixels with y pointing up. Each test starts from the canvas the setup
// builds, hangs elements or components below it, and reads back world corners, hit lists, recorded
// calls or glyph boxes. The screen size is application-wide state, so it is saved before a test
// and put back after it, while the objects belong to the test's own world. The event tests load
// their objects from scene text and fire the lists by hand, with two small components standing at
// either end of the call.
class UiLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before SetScreen below overwrites it, or TearDown would restore the test's
        // own 800 x 600.
        oldW_ = App::ScreenWidth();
        oldH_ = App::ScreenHeight();
        App::SetScreen(800, 600, 96);
        canvasObj = tw.world().CreateObject("Canvas");
        canvas = canvasObj->AddComponent<Canvas>();
        // Fetched after the Canvas is added: no line here gives the object a RectTransform, so the
        // test relies on it being there by then.
        root = canvasObj->GetComponent<RectTransform>();
    }
    void TearDown() override { App::SetScreen(oldW_, oldH_, 0); }

    // Places a new object under the parent by the five layout values. A side's length is the
    // anchor span times the parent's length plus the size delta, so with anchors 0 to 1 a delta of
    // -40 under an 800 px parent gives 760, and with equal anchors the delta is the length itself.
    // The position is the offset of the pivot from its reference point between the anchors.
    RectTransform* Element(const char* name, Transform* parent, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
        SceneObject* o = tw.world().CreateObject(name, parent);
        auto* r = RectTransform::Of(o);
        r->SetAnchors(amin, amax);
        r->SetPivot(pivot);
        r->SetAnchoredPosition(pos);
        r->SetSizeDelta(size);
        return r;
    }
    // Compares all four corners in the order bottom-left, top-left, top-right, bottom-right, so a
    // rect with the right extent but its corners in another order fails too. The z of the corners
    // is not looked at.
    static void ExpectCorners(const RectTransform* r, Vec2 bl, Vec2 tr) {
        Vec3 c[4];
        r->GetWorldCorners(c);
        const Vec2 want[4] = {bl, {bl.x, tr.y}, tr, {tr.x, bl.y}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c[i].x, want[i].x, 1e-3) << "corner " << i;
            EXPECT_NEAR(c[i].y, want[i].y, 1e-3) << "corner " << i;
        }
    }

    test::TestWorld tw;
    SceneObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
    RectTransform* root = nullptr;
    int oldW_ = 0, oldH_ = 0;
};

TEST_F(UiLayout, AnchorsAndPivotsGiveHandComputedRects) {
    struct Case {
        const char* what;
        Vec2 amin, amax, pivot, pos, size;
        // Example, the off-centre pivot: the pivot point lies at (400 + 10, 300 - 5) = (410, 295).
        // A quarter of the width 100 is left of it and three quarters of the height 40 below it,
        // so the bottom-left is (385, 265) and the top-right (485, 305).
        Vec2 bl, tr;
    } cases[] = {
        {"stretch with a 20 px inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20}, {780, 580}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {48, 48}, {722, 522}, {770, 570}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {40, 40}, {200, 40}, {40, 40}, {240, 80}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {64, 64}, {368, 268}, {432, 332}},
        {"horizontal stretch on a mid line", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 10}, {-100, 50}, {50, 310}, {750, 360}},
        {"off-centre pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {10, -5}, {100, 40}, {385, 265}, {485, 305}},
    };
    // The elements of earlier cases stay in the canvas as siblings. That does not disturb later
    // ones, as each is measured from the root alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* r = Element(c.what, root->transform(), c.amin, c.amax, c.pivot, c.pos, c.size);
        ExpectCorners(r, c.bl, c.tr);
        EXPECT_NEAR(r->size().x, c.tr.x - c.bl.x, 1e-3);
        EXPECT_NEAR(r->size().y, c.tr.y - c.bl.y, 1e-3);
    }
}

// Adds nothing to Image: it is there to show that a graphic of a derived type is found as well.
struct Badge : Image {};

// The graphics a canvas draws: live, enabled graphics of every kind, a derived one too, down
// through nested canvases that draw with it but not into those that sort on their own.
TEST_F(UiLayout, ACanvasDrawsItsLiveGraphicsOfEveryKind) {
    auto child = [&](const char* name, Transform* parent) {
        SceneObject* o = tw.world().CreateObject(name, parent);
        RectTransform::Of(o);
        return o;
    };
    Graphic* a = child("A", root->transform())->AddComponent<Image>();
    Graphic* b = child("B", root->transform())->AddComponent<Badge>();
    Graphic* c = child("C", root->transform())->AddComponent<Text>();
    child("D", root->transform())->AddComponent<Image>()->SetEnabled(false);
    // No frame runs between this and the queries below, so the graphic has to drop out as soon as
    // it is marked for destruction, not once it is freed.
    tw.world().Destroy(child("E", root->transform())->AddComponent<RawImage>());
    SceneObject* nested = child("Nested", root->transform());
    Canvas* inner = nested->AddComponent<Canvas>();
    Graphic* g = child("G", nested->transform())->AddComponent<RawImage>();
    SceneObject* own = child("Own", root->transform());
    Canvas* sorted = own->AddComponent<Canvas>();
    sorted->overrideSorting = true;
    Graphic* i = child("I", own->transform())->AddComponent<Image>();
    // The second pass asks again with nothing changed, so the answer may not depend on being the
    // first query.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Ui::GraphicsOf(*canvas), (std::vector<Graphic*>{a, b, c, g})) << pass;
        EXPECT_EQ(Ui::GraphicsOf(*sorted), (std::vector<Graphic*>{i})) << pass;
        EXPECT_EQ(inner->rootCanvas(), canvas);
        EXPECT_EQ(b->rectTransform(), b->object()->GetComponent<RectTransform>());
        // The nearest canvas above a graphic, not the root one that draws it.
        EXPECT_EQ(g->canvas(), inner);
    }
}

TEST_F(UiLayout, RootCanvasFollowsTheScreen) {
    ExpectCorners(root, {0, 0}, {800, 600});
    // Anchors at the parent's corners and a zero size delta make the panel exactly as large as its
    // parent, so it shows whether a screen change reaches the children.
    RectTransform* panel = Element("Panel", root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    App::SetScreen(1024, 768, 96);
    ExpectCorners(root, {0, 0}, {1024, 768});
    ExpectCorners(panel, {0, 0}, {1024, 768});
    // A world-space canvas keeps its own size and pose.
    canvas->renderMode = RenderMode::WorldSpace;
    root->SetSizeDelta({4, 2});
    root->transform()->SetPosition({10, 0, 5});
    // The pivot is in the middle, so 4 x 2 around (10, 0) spans 8 to 12 and -1 to 1.
    ExpectCorners(root, {8, -1}, {12, 1});
}

TEST_F(UiLayout, ChildrenFollowWhenTheParentChanges) {
    RectTransform* panel = Element("Panel", root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    RectTransform* half = Element("Half", panel->transform(), {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The panel spans 20 to 780 across, and half of those 760 px is 380, so the child ends at 400.
    ExpectCorners(half, {20, 20}, {400, 580});
    panel->SetSizeDelta({-100, -100});
    // The child's plain Transform moved at once, not only its corners when asked.
    EXPECT_NEAR(half->transform()->position().x, 225, 1e-3);
    // With its pivot in the middle the child's position is the centre of its new rect: (50 + 400)
    // / 2 = 225 and (50 + 550) / 2 = 300.
    EXPECT_NEAR(half->transform()->position().y, 300, 1e-3);
    ExpectCorners(half, {50, 50}, {400, 550});
    // A parent's scale reaches the world corners.
    panel->transform()->SetLocalScale({2, 2, 1});
    // Scaling by 2 works about the panel's pivot (400, 300): the left edge at 50 is 350 away and
    // goes to 400 - 700 = -300, while the right edge at 400 lies on the pivot's line and stays.
    ExpectCorners(half, {-300, -200}, {400, 800});
}

TEST_F(UiLayout, WorldCornersTurnWithTheRect) {
    RectTransform* r = Element("Turned", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
    // The turn is about the pivot, which is the rect's middle, so the centre checked at the end
    // must still be (400, 300).
    r->transform()->SetLocalEulerAngles({0, 0, 90});
    Vec3 c[4];
    r->GetWorldCorners(c);
    // Corner 0 to corner 1 runs along the rect's own up (height 50), corner 0 to 3 along its own
    // right (width 100), both turned by the quarter turn.
    Vec3 up = c[1] - c[0], right = c[3] - c[0];
    EXPECT_NEAR(up.Magnitude(), 50, 1e-3);
    EXPECT_NEAR(right.Magnitude(), 100, 1e-3);
    // The absolute value leaves the direction of the turn open: only the axis is checked.
    EXPECT_NEAR(std::fabs(up.x), 50, 1e-3);   // "up" now lies along x
    EXPECT_NEAR(std::fabs(right.y), 100, 1e-3);
    EXPECT_NEAR(Vec3::Dot(up, right), 0, 1e-2);
    Vec3 centre = (c[0] + c[2]) * 0.5f;
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
}

TEST_F(UiLayout, DirectMovesAndReparentingKeepTheWorldPlace) {
    RectTransform* a = Element("A", root->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {50, 50});
    RectTransform* b = Element("B", root->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {300, 300});
    RectTransform* child = Element("Child", a->transform(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20});
    ExpectCorners(child, {110, 110}, {130, 130});
    // The second argument asks for the world place to be kept, so the anchored position has to
    // change instead.
    child->transform()->SetParent(b->transform(), true);
    ExpectCorners(child, {110, 110}, {130, 130});
    // Now measured from B's bottom-left anchor (B spans 500..800 x 300..600).
    EXPECT_NEAR(child->anchoredPosition().x, 110 - 500, 1e-3);
    EXPECT_NEAR(child->anchoredPosition().y, 110 - 300, 1e-3);
    // A write to the plain Transform moves the anchored position with it.
    child->transform()->SetPosition({520, 320, 0});
    ExpectCorners(child, {520, 320}, {540, 340});
    // The child's pivot is its bottom-left corner, so its position is that corner: 520 - 500 = 20
    // from B's anchor.
    EXPECT_NEAR(child->anchoredPosition().x, 20, 1e-3);
}

TEST_F(UiLayout, HitTestsFindTheTopMostTargets) {
    RectTransform* panel = Element("Panel", root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    panel->object()->AddComponent<ui::Image>();
    RectTransform* icon = Element("Icon", panel->transform(), {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50});
    auto* iconImg = icon->object()->AddComponent<ui::Image>();

    // The icon's top-right corner is at (770, 570), 10 px inside the panel's, so it spans 720 to
    // 770 by 520 to 570 and this point is its middle. Hence the local 0.5 below, a fraction of the
    // rect and not pixels.
    auto hits = Ui::HitTest(Vec2{745, 545});
    ASSERT_EQ(hits.size(), 2u);
    // Front to back: the child lies over its parent.
    EXPECT_EQ(hits[0].rect, icon);
    EXPECT_EQ(hits[1].rect, panel);
    EXPECT_NEAR(hits[0].local.x, 0.5f, 1e-3);
    EXPECT_TRUE(Ui::HitTest(Vec2{10, 10}).empty());  // in the panel's margin
    EXPECT_EQ(Ui::HitTest(Vec2{20, 20}).size(), 1u);  // an edge counts

    // A graphic that is no target lets the hit through to what is behind it, rather than blocking
    // it.
    iconImg->raycastTarget = false;
    hits = Ui::HitTest(Vec2{745, 545});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rect, panel);

    // A canvas with a higher sorting order lies on top.
    SceneObject* top = tw.world().CreateObject("Top");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    RectTransform* cover = Element("Cover", top->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    cover->object()->AddComponent<ui::Image>();
    hits = Ui::HitTest(Vec2{400, 300});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].rect, cover);
    // Disabling the canvas takes the graphics below it out of the hit test, though the cover
    // itself stays enabled.
    top->GetComponent<Canvas>()->SetEnabled(false);
    hits = Ui::HitTest(Vec2{400, 300});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rect, panel);
}

TEST_F(UiLayout, RayHitsWorldCanvasesFromBothSides) {
    SceneObject* w = tw.world().CreateObject("World Canvas");
    w->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    auto* wr = w->GetComponent<RectTransform>();
    wr->SetSizeDelta({2, 1});
    w->transform()->SetPosition({0, 1, 5});
    w->AddComponent<ui::Image>();
    // The canvas spans -1 to 1 across and 0.5 to 1.5 up, in the plane z = 5. The ray meets it at
    // (0.5, 1.25), which is 1.5 / 2 = 0.75 of the width and 0.75 / 1 of the height. The fixture's
    // own canvas carries no graphic, so it adds no hits.
    auto hits = Ui::HitTest(Ray({0.5f, 1.25f, 0}, {0, 0, 1}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 5, 1e-4);
    EXPECT_NEAR(hits[0].local.x, 0.75f, 1e-4);
    EXPECT_NEAR(hits[0].local.y, 0.75f, 1e-4);
    EXPECT_EQ(Ui::HitTest(Ray({0.5f, 1.25f, 10}, {0, 0, -1})).size(), 1u);  // from behind
    EXPECT_TRUE(Ui::HitTest(Ray({0.5f, 1.25f, 6}, {0, 0, 1})).empty());    // already past it
    EXPECT_TRUE(Ui::HitTest(Ray({3, 1.25f, 0}, {0, 0, 1})).empty());        // beside it
}

// ---- event lists ------------------------------------------------------------------------------
struct UiTestReceiver : Component {
    // What was called, in order, with the argument written out, so a test can check both.
    std::vector<std::string> got;
    // The calls are registered under the names that the scene text uses. They capture this
    // component, so they may only run while it lives.
    void OnCreate() override {
        Calls().Add("Open", [this] { got.push_back("Open"); });
        Calls().Add("SetVolume", [this](const CallArg& a) {
            // The type is asked first because std::get throws on a variant holding another type;
            // such an argument is recorded as "?" and fails the comparison.
            got.push_back("SetVolume " + (std::holds_alternative<float>(a) ? std::to_string(std::get<float>(a)) : "?"));
        });
    }
};
struct UiTestButton : Component {
    EventList OnClickEvent;
    static void Describe(Fields& f) {
        Component::Describe(f);
        // The name given here is the element name the scene text uses for the list, so the two
        // must match.
        f.Add("OnClickEvent", &UiTestButton::OnClickEvent);
    }
};
QV_COMPONENT(UiTestReceiver);
QV_COMPONENT(UiTestButton);

TEST_F(UiLayout, EventListsCallNamedCallsSetInContent) {
    const char* xml = R"(<scene>
      <object name="Menu"><UiTestReceiver/></object>
      <object name="Button">
        <UiTestButton>
          <OnClickEvent>
            <call target="Menu" call="Open"/>
            <call target="Menu" call="SetVolume" argType="Float" arg="0.5"/>
            <call target="Menu" call="NoSuchCall"/>
          </OnClickEvent>
        </UiTestButton>
      </object>
    </scene>)";
    // Has to exist before the list is invoked, since the warning checked below must be captured.
    LogCapture log;
    Content::LoadSceneText(tw.world(), xml, "events");
    auto* button = tw.world().Find("Button")->GetComponent<UiTestButton>();
    auto* menu = tw.world().Find("Menu")->GetComponent<UiTestReceiver>();
    ASSERT_EQ(button->OnClickEvent.size(), 3u);
    // Invoke returns the number of calls that were made: the entry with the unknown name stays in
    // the list, hence size 3, but counts for nothing and only leaves a warning.
    EXPECT_EQ(button->OnClickEvent.Invoke(), 2);
    ASSERT_EQ(menu->got.size(), 2u);
    EXPECT_EQ(menu->got[0], "Open");
    EXPECT_EQ(menu->got[1], "SetVolume 0.500000");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no call \"NoSuchCall\""));

    // A gone target is skipped.
    tw.world().DestroyImmediate(menu->object());
    EXPECT_EQ(button->OnClickEvent.Invoke(), 0);
}

// The "." target names the root of the template, where the receiver sits, and not the object
// holding the list. After cloning it must mean the copy's root: a reference still pointing at the
// template would fill the template's list instead, which the last check rules out.
TEST_F(UiLayout, ClonedEventListsCallIntoTheClone) {
    const char* xml = R"(<object name="Dialog"><UiTestReceiver/>
        <object name="Ok"><UiTestButton><OnClickEvent><call target="." call="Open"/></OnClickEvent></UiTestButton></object>
      </object>)";
    SceneObject* tpl = Content::TemplateFromText(tw.world(), xml, "Dialog");
    ASSERT_NE(tpl, nullptr);
    SceneObject* copy = tw.world().Clone(tpl);
    copy->transform()->Find("Ok")->object()->GetComponent<UiTestButton>()->OnClickEvent.Invoke();
    EXPECT_EQ(copy->GetComponent<UiTestReceiver>()->got.size(), 1u);
    EXPECT_TRUE(tpl->GetComponent<UiTestReceiver>()->got.empty());
}

// ---- texts ------------------------------------------------------------------------------------
TEST_F(UiLayout, TextPreferredSizes) {
    SceneObject* o = tw.world().CreateObject("Label", root->transform());
    auto* t = o->AddComponent<Text>();
    // The width and height checks below mean nothing without a font, so the test stops here if
    // there is none.
    ASSERT_NE(t->fontForRendering(), nullptr);
    t->fontSize = 100;
    t->text = "M";
    // DejaVu Sans: 'M' advances 1767 of 2048 units per em.
    EXPECT_NEAR(t->preferredWidth(), 1767.0f / 2048.0f * 100.0f, 1.5f);
    t->text = "";
    EXPECT_EQ(t->preferredWidth(), 0);

    t->fontSize = 20;
    // Leaves the measured string in the text, so a check that needs a certain one must set it
    // again.
    auto width = [&](const char* s) {
        t->text = s;
        return t->preferredWidth();
    };
    EXPECT_GT(width("WWW"), width("iii"));
    // Advances simply add up for this pair.
    EXPECT_NEAR(width("ab"), width("a") + width("b"), 1e-3);
    EXPECT_NEAR(width("Price: 1 250 $\nx"), width("Price: 1 250 $"), 1e-3);  // the widest line
    t->text = "one";
    float h1 = t->preferredHeight();
    t->text = "one\ntwo";
    EXPECT_NEAR(t->preferredHeight(), 2 * h1, 1e-3);
    EXPECT_GT(h1, 20.0f);  // the line height is above the pixel size
    EXPECT_LT(h1, 30.0f);
}

TEST_F(UiLayout, TextIsUtf8AndLaidOutInsideItsRect) {
    SceneObject* o = tw.world().CreateObject("Label", root->transform());
    auto* rt = RectTransform::Of(o);
    rt->SetSizeDelta({300, 60});
    auto* t = o->AddComponent<Text>();
    t->fontSize = 24;
    t->text = "\xC3\xA9t\xC3\xA9";  // "été": three glyphs, not five
    EXPECT_EQ(t->Layout(rt->rect()).size(), 3u);
    size_t i = 0;
    // The two bytes carry the bits of 0xC3 & 0x1F = 3 and 0xA9 & 0x3F = 0x29, and 3 * 64 + 0x29 =
    // 0xE9. The index moves on by the bytes read.
    EXPECT_EQ(NextCodepoint("\xC3\xA9", i), 0xE9u);
    EXPECT_EQ(i, 2u);
    i = 0;
    // A lead byte without its follower gives the replacement character and still moves the index
    // by one, so a loop over broken text comes to an end.
    EXPECT_EQ(NextCodepoint("\xC3", i), 0xFFFDu);  // cut short
    EXPECT_EQ(i, 1u);

    t->text = "Price: 1 250 $";
    for (TextAnchor a : {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight}) {
        t->alignment = a;
        // Holds x, y, width, height, with x and y the bottom-left corner; the glyph rects are read
        // the same way.
        Vec4 r = rt->rect();
        auto glyphs = t->Layout(r);
        ASSERT_FALSE(glyphs.empty());
        // The limits start inside out, so the first glyph sets all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (auto& g : glyphs) {
            minX = std::min(minX, g.rect.x);
            maxX = std::max(maxX, g.rect.x + g.rect.z);
            minY = std::min(minY, g.rect.y);
            maxY = std::max(maxY, g.rect.y + g.rect.w);
        }
        // One pixel of slack on every side, as glyph boxes need not end exactly at the rect.
        EXPECT_GE(minX, r.x - 1);
        EXPECT_LE(maxX, r.x + r.z + 1);
        EXPECT_GE(minY, r.y - 1);
        EXPECT_LE(maxY, r.y + r.w + 1);
        if (a == TextAnchor::UpperLeft) {
            EXPECT_LT(minX - r.x, 4);
            // The top edge is y plus height. The vertical slack is wider than the horizontal one,
            // because a line is taller than the ink of its glyphs.
            EXPECT_LT(r.y + r.w - maxY, 8);
        }
        if (a == TextAnchor::LowerRight) {
            EXPECT_LT(r.x + r.z - maxX, 4);
            EXPECT_LT(minY - r.y, 10);
        }
        if (a == TextAnchor::MiddleCenter) {
            // Only the horizontal middle is checked for this anchor.
            EXPECT_NEAR((minX + maxX) * 0.5f, r.x + r.z * 0.5f, 3);
        }
    }
}

TEST_F(UiLayout, PreserveAspectFitsTheSpriteByThePivot) {
    SceneObject* o = tw.world().CreateObject("Pic", root->transform());
    auto* rt = RectTransform::Of(o);
    rt->SetSizeDelta({200, 100});
    rt->SetPivot({0, 0.5f});
    auto* img = o->AddComponent<ui::Image>();
    auto tex = std::make_shared<Texture2D>(64, 64);
    img->sprite = Sprite::Create(tex, {0, 0, 32, 32});
    // Without preserveAspect the picture fills the whole rect, whatever the sprite's shape.
    EXPECT_EQ(img->DrawRect(), rt->rect());
    img->preserveAspect = true;
    // A square sprite in a 200 x 100 rect: 100 x 100 at the pivot's side.
    EXPECT_EQ(img->DrawRect(), (Vec4{0, -50, 100, 100}));
    // A 32 px part of a 64 px texture, so half of it each way; fitting the picture does not crop
    // it.
    EXPECT_EQ(img->sprite->uvRect(), (Vec4{0, 0, 0.5f, 0.5f}));
}

}  // namespace
