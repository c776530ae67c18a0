// The pointer and UI-rectangle helpers of the toolbox, on a screen-space canvas (pixels).
#include <gtest/gtest.h>
#include "support/ExpectMath.h"

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/input/InputState.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;
using eng::ui::RectTransform;

namespace {

// Gives each test a known 800 by 600 screen and one rect under a canvas. With that canvas a world
// unit is a pixel, so the expected numbers can be read directly as screen positions.
class PointerHelp : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen size is global, so it is saved before being replaced and restored in
        // TearDown.
        oldW_ = eng::App::ScreenWidth();
        oldH_ = eng::App::ScreenHeight();
        eng::App::SetScreen(800, 600, 96);
        eng::SceneObject* c = tw.world().CreateObject("Canvas");
        c->AddComponent<eng::ui::Canvas>();
        eng::SceneObject* o = tw.world().CreateObject("Rect", c->transform());
        rect = RectTransform::Of(o);
        // 200 x 100 centred on the screen: (300, 250)-(500, 350).
        RQ_Zelqa_Help::SetPosSize(rect, 0, 0, 200, 100);
    }
    void TearDown() override { eng::App::SetScreen(oldW_, oldH_, 0); }
    eng::test::TestWorld tw;
    RectTransform* rect = nullptr;
    int oldW_ = 0, oldH_ = 0;
};

void ExpectVec(Vec2 v, Vec2 want) { eng::test::ExpectVec(v, want, 1e-4f); }

TEST_F(PointerHelp, MouseToLocalAcrossTheRect) {
    // The local result is a fraction of the rect: (0, 0) at the bottom-left corner and (1, 1) at
    // the top-right.
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {300, 250}), {0, 0});
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {500, 350}), {1, 1});
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {400, 300}), {0.5f, 0.5f});
    // x is (350 - 300) / 200 = 0.25 and y is (325 - 250) / 100 = 0.75.
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {350, 325}), {0.25f, 0.75f});
    // This variant counts y from the top edge, so 0.75 becomes 1 - 0.75 = 0.25.
    ExpectVec(RQ_Zelqa_Help::MouseToLocal_0UP(rect, {350, 325}), {0.25f, 0.25f});
    // One width left of the left edge at mid-height: x = -1; y is measured to the bottom edge's
    // end corner, so it is not 0.5.
    Vec2 left = RQ_Zelqa_Help::MouseToLocal(rect, {100, 300});
    EXPECT_NEAR(left.x, -1, 1e-4);
    EXPECT_GT(std::fabs(left.y - 0.5f), 0.1f);
    // Results are not clamped; a value below 0 or above 1 is how a caller sees that the pointer is
    // outside.
    EXPECT_LT(RQ_Zelqa_Help::MouseToLocal(rect, {400, 200}).y, 0);  // below
    // The scratch corners are filled in the engine's order.
    EXPECT_EQ(RQ_Zelqa_Help::arr[0], (Vec3{300, 250, 0}));
    EXPECT_EQ(RQ_Zelqa_Help::arr[2], (Vec3{500, 350, 0}));
}

TEST_F(PointerHelp, MouseToLocalFollowsATurnedRect) {
    // After a quarter turn about its centre the rect is 100 wide and 200 high on screen, covering
    // x from 350 to 450 and y from 200 to 400.
    rect->transform()->SetLocalEulerAngles({0, 0, 90});
    Vec3 c[4];
    rect->GetWorldCorners(c);
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {c[0].x, c[0].y}), {0, 0});
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {c[2].x, c[2].y}), {1, 1});
    // Corner 1 is the top-left in the rect's own frame, so it stays (0, 1) wherever the turn has
    // put it on screen.
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {c[1].x, c[1].y}), {0, 1});
    ExpectVec(RQ_Zelqa_Help::MouseToLocal(rect, {400, 300}), {0.5f, 0.5f});
    // A point that was inside the unturned rect near its right end is outside now.
    EXPECT_FALSE(RQ_Zelqa_Help::isMouseIntersect(rect, {490, 300}));
}

TEST_F(PointerHelp, IntersectIncludesEdges) {
    for (Vec2 p : {Vec2{300, 250}, Vec2{500, 300}, Vec2{400, 350}, Vec2{400, 300}})
        EXPECT_TRUE(RQ_Zelqa_Help::isMouseIntersect(rect, p)) << p.x << "," << p.y;
    // Each point lies one pixel past a different edge: left, right, top and bottom.
    for (Vec2 p : {Vec2{299, 300}, Vec2{501, 300}, Vec2{400, 351}, Vec2{400, 249}})
        EXPECT_FALSE(RQ_Zelqa_Help::isMouseIntersect(rect, p)) << p.x << "," << p.y;
}

TEST_F(PointerHelp, RaysAgainstTheRect) {
    float d = -1;
    EXPECT_TRUE(RQ_Zelqa_Help::isIntersects(eng::Ray({400, 300, -10}, {0, 0, 1}), rect, d));
    // The rect lies in the plane z = 0 and the ray starts at z = -10 with a unit direction, so the
    // distance is 10.
    EXPECT_NEAR(d, 10, 1e-3);
    EXPECT_TRUE(RQ_Zelqa_Help::isIntersects(eng::Ray({450, 270, 10}, {0, 0, -1}), rect, d));  // from behind
    EXPECT_FALSE(RQ_Zelqa_Help::isIntersects(eng::Ray({400, 300, 10}, {0, 0, 1}), rect, d));  // starts beyond
    // The ray meets the plane at x = 600, past the right edge at 500. Unlike InterctUV below, this
    // test needs a hit within the rect.
    EXPECT_FALSE(RQ_Zelqa_Help::isIntersects(eng::Ray({600, 300, -10}, {0, 0, 1}), rect, d));

    Vec2 uv;
    EXPECT_TRUE(RQ_Zelqa_Help::InterctUV(eng::Ray({300, 330, -5}, {0, 0, 1}), rect, uv));
    EXPECT_NEAR(uv.x, 0, 1e-4);
    // v is measured from the bottom edge: (330 - 250) / 100 = 0.8.
    EXPECT_NEAR(uv.y, 0.8f, 1e-4);
    EXPECT_TRUE(RQ_Zelqa_Help::InterctUV(eng::Ray({450, 300, -5}, {0, 0, 1}), rect, uv));
    EXPECT_NEAR(uv.x, 0.75f, 1e-4);
    // A hit on the plane is enough for true, even outside the rect: u is (250 - 300) / 200 =
    // -0.25. Callers that need a hit inside must check the range of uv themselves.
    EXPECT_TRUE(RQ_Zelqa_Help::InterctUV(eng::Ray({250, 300, -5}, {0, 0, 1}), rect, uv));
    EXPECT_NEAR(uv.x, -0.25f, 1e-4);  // left of the top-left corner
    EXPECT_FALSE(RQ_Zelqa_Help::InterctUV(eng::Ray({400, 300, -5}, {1, 0, 0}), rect, uv));  // parallel
    EXPECT_FALSE(RQ_Zelqa_Help::InterctUV(eng::Ray({400, 300, 5}, {0, 0, 1}), rect, uv));   // behind
}

TEST_F(PointerHelp, HeadOrMouse) {
    eng::InputState::Global().MouseMoveTo({350, 275}, false);
    Vec2 pos;
    // The expected position comes from the mouse, so the test is only meaningful with VR off.
    ASSERT_FALSE(eng::Vr::Enabled());
    EXPECT_TRUE(RQ_Zelqa_Help::MouseOrHead_LocalPos(rect, pos));
    // (350 - 300) / 200 and (275 - 250) / 100 are both 0.25.
    ExpectVec(pos, {0.25f, 0.25f});
}

TEST_F(PointerHelp, SizeHelpers) {
    RQ_Zelqa_Help::SetPosSize(rect, Vec2{10, 20}, Vec2{30, 40});
    EXPECT_EQ(rect->anchoredPosition(), (Vec2{10, 20}));
    EXPECT_EQ(rect->sizeDelta(), (Vec2{30, 40}));
    rect->transform()->SetLocalScale({2, 2, 2});
    // Starts from an offset, sized and doubled rect. The corners can match the screen exactly only
    // if the earlier scale of 2 no longer has an effect.
    RQ_Zelqa_Help::FillFull(rect);
    Vec3 c[4];
    rect->GetWorldCorners(c);
    EXPECT_EQ(c[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(c[2], (Vec3{800, 600, 0}));

    auto tex = std::make_shared<eng::Texture2D>(64, 64);
    auto wide = eng::ui::Sprite::Create(tex, {0, 0, 32, 16});
    // The ratio is width over height of the sprite's own part, 32 / 16, not of the 64 by 64
    // texture.
    EXPECT_FLOAT_EQ(RQ_Zelqa_Help::GetSizeAcpect(wide.get()), 2.0f);
    // Without a part given, the sprite covers the whole square texture.
    EXPECT_FLOAT_EQ(RQ_Zelqa_Help::GetSizeAcpect(eng::ui::Sprite::Create(tex).get()), 1.0f);
}

TEST_F(PointerHelp, PressedTouches) {
    // A touch is pressed while its phase is Began, Moved or Stationary and its tap count is above
    // zero; the last case shows that the phase alone is not enough.
    struct Case {
        eng::TouchPhase phase;
        int taps;
        bool pressed;
    } cases[] = {{eng::TouchPhase::Began, 1, true},      {eng::TouchPhase::Moved, 2, true},
                 {eng::TouchPhase::Stationary, 1, true}, {eng::TouchPhase::Ended, 1, false},
                 {eng::TouchPhase::Cancelled, 1, false}, {eng::TouchPhase::Began, 0, false}};
    for (const Case& c : cases) {
        eng::Touch t;
        t.phase = c.phase;
        t.tapCount = c.taps;
        EXPECT_EQ(RQ_Zelqa_Help::isPressed(t), c.pressed) << int(c.phase) << " " << c.taps;
    }
}

}  // namespace
