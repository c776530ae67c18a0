// Split screen: pane rectangles for one to four players, the pane objects, re-layout when the
// player count changes, device assignment and the fade and blood overlays.
#include <gtest/gtest.h>

#include "frame/Quorvane.h"
#include "frame/RQ_Settings.h"
#include "frame/RQ_SettingsValues.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/App.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "support/TestWorld.h"

using eng::Vec2;
using eng::Vec3;
using Align = RQ_SplitScreen::Align;

namespace {

// The field order is the order of the numbers in the tables below, which are filled in by
// position.
struct PaneRect {
    float x, y, w, h, rot;
};

// Rectangles as the layout gives them: position from the top-left corner with y up, size, turn.
void ExpectRects(const Align& a, int c, const std::vector<PaneRect>& want) {
    // Goes through all four panes even when fewer are expected, so that the surplus ones are
    // checked to be hidden. Those have no expected rectangle and are skipped after that check.
    for (int i = 0; i < 4; ++i) {
        const RQ_SplitScreen::Rect& r = a.splits[size_t(i)];
        SCOPED_TRACE("players " + std::to_string(c) + " pane " + std::to_string(i));
        EXPECT_EQ(r.shown, i < c);
        if (i >= int(want.size())) continue;
        EXPECT_FLOAT_EQ(r.pos.x, want[size_t(i)].x);
        EXPECT_FLOAT_EQ(r.pos.y, want[size_t(i)].y);
        EXPECT_FLOAT_EQ(r.size.x, want[size_t(i)].w);
        EXPECT_FLOAT_EQ(r.size.y, want[size_t(i)].h);
        EXPECT_FLOAT_EQ(r.rotation, want[size_t(i)].rot);
    }
}

// Marks all four rectangles as present, because the layout leaves unmarked ones as they are.
Align Made(float w, float h) {
    Align a(w, h);
    for (auto& r : a.splits) r.exists = true;
    return a;
}

}  // namespace

TEST(SplitScreenLayout, PaneRectanglesForOneToFourPlayers) {
    const float w = 1280, h = 720;
    struct Case {
        int c;
        bool phone;
        std::vector<PaneRect> rects;
    };
    // Since y points up, lower panes have negative y: the second of two starts at -360. On a phone
    // a pane is 720 wide and 640 high before it is turned. Pane 0 starts at (640, 0), and with -90
    // degrees its width runs down and its height runs left, so it fills the left half. Pane 1
    // starts at (640, -720) and fills the right half.
    const std::vector<Case> cases = {
        {1, false, {{0, 0, w, h, 0}}},
        {2, false, {{0, 0, w, h / 2, 0}, {0, -h / 2, w, h / 2, 0}}},
        {3, false, {{0, 0, w / 2, h / 2, 0}, {w / 2, 0, w / 2, h / 2, 0}, {0, -h / 2, w, h / 2, 0}}},
        {4, false,
         {{0, 0, w / 2, h / 2, 0}, {w / 2, 0, w / 2, h / 2, 0}, {0, -h / 2, w / 2, h / 2, 0},
          {w / 2, -h / 2, w / 2, h / 2, 0}}},
        // On a phone two players face each other across the device.
        {2, true, {{w / 2, 0, h, w / 2, -90}, {w / 2, -h, h, w / 2, 90}}},
        {1, true, {{0, 0, w, h, 0}}},
    };
    for (const Case& k : cases) {
        // A new layout for each case, so nothing from the previous player count can carry over.
        Align a = Made(w, h);
        a.Do(k.c, k.phone);
        ExpectRects(a, k.c, k.rects);
    }
}

// One layout is used for all three calls, so the values of the earlier call have to be
// overwritten. The turn of -90 must be gone with one player, also on the pane that is now hidden,
// and must come back with two.
TEST(SplitScreenLayout, PhoneTwoToOneAndBackTurnsThePanesAgain) {
    Align a = Made(800, 480);
    a.Do(2, true);
    a.Do(1, true);
    EXPECT_FLOAT_EQ(a.splits[0].rotation, 0);
    EXPECT_FLOAT_EQ(a.splits[0].size.x, 800);
    EXPECT_FALSE(a.splits[1].shown);
    EXPECT_FLOAT_EQ(a.splits[1].rotation, 0);
    a.Do(2, true);
    EXPECT_FLOAT_EQ(a.splits[0].rotation, -90);
    EXPECT_FLOAT_EQ(a.splits[1].rotation, 90);
    EXPECT_TRUE(a.splits[1].shown);
}

TEST(SplitScreenLayout, OnlyRectanglesGivenToTheLayoutAreTouched) {
    Align a(1000, 500);
    // Just the first rectangle is marked. It gets half of the 500 height, while the second keeps
    // its size of 0 although two players are asked for.
    a.splits[0].exists = true;
    a.Do(2, false);
    EXPECT_FLOAT_EQ(a.splits[0].size.y, 250);
    EXPECT_FLOAT_EQ(a.splits[1].size.x, 0);
}

// A world with the managers split screen needs: settings, the scene root with a player camera
// template, and the split screen with the pane canvas template.
class SplitScreenWorld : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    RQ_SplitScreen* split = nullptr;

    // The order matters: the screen size, the layers, the settings, the root with its camera
    // template and the pane canvas template are all in place before Init, which builds player 1
    // from them.
    void SetUp() override {
        eng::App::SetScreen(1280, 720, 96);
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        // The clock is static and the fade test sets it by hand, so it is put back to zero for
        // each test.
        RQ_Zelqa_Time::GameThisFrame = 0;
        eng::World& w = tw.world();
        w.CreateObject("Settings")->AddComponent<RQ_Settings>();
        eng::SceneObject* camTmpl = eng::Content::Template(w, "PlayerCamera");
        ASSERT_NE(camTmpl, nullptr);
        eng::SceneObject* uiTmpl = eng::Content::Template(w, "SplitScreenUI");
        ASSERT_NE(uiTmpl, nullptr);
        eng::SceneObject* rootObj = w.CreateObject("Quorvane");
        Quorvane* root = rootObj->AddComponent<Quorvane>();
        root->game.useCameraFrom = camTmpl->GetComponent<eng::Camera>();
        eng::SceneObject* so = w.CreateObject("SplitScreen");
        split = so->AddComponent<RQ_SplitScreen>();
        split->SplitScreenUI = uiTmpl;
        ASSERT_EQ(RQ_SplitScreen::me.get(), split);
        // Static as well, and reset so that nothing from an earlier test's world is carried into
        // Init.
        RQ_SplitScreen::defCamTr.Reset();
        split->Init();
    }

    // The pane image's rectangle on the screen: x, y of the bottom-left corner (y up), w, h.
    eng::Vec4 ScreenRect(int i) {
        RQ_SplitScreen::Item* it = split->ItemAt(i);
        eng::Vec3 c[4];
        eng::ui::RectTransform::Of(it->img->object())->GetWorldCorners(c);
        // The smallest and largest of all four corners are taken, because in a turned pane the
        // first corner need not be the bottom-left one.
        float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
    void ExpectScreenRect(int i, eng::Vec4 want) {
        SCOPED_TRACE("pane " + std::to_string(i));
        eng::Vec4 r = ScreenRect(i);
        EXPECT_NEAR(r.x, want.x, 0.01f);
        EXPECT_NEAR(r.y, want.y, 0.01f);
        EXPECT_NEAR(r.z, want.z, 0.01f);
        EXPECT_NEAR(r.w, want.w, 0.01f);
    }
};

TEST_F(SplitScreenWorld, InitMakesPlayerOneWithItsObjects) {
    EXPECT_EQ(split->count(), 1);
    eng::World& w = tw.world();
    eng::SceneObject* in = w.Find("UserInput [1]");
    ASSERT_NE(in, nullptr);
    // Panes are made on demand: with one player the objects of the second do not exist yet.
    EXPECT_EQ(w.Find("UserInput [2]"), nullptr);
    RQ_InputControl* input = in->GetComponent<RQ_InputControl>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->type, RQ_InputControl::Type::User);
    EXPECT_NE(in->transform()->Find("Canvas"), nullptr);
    eng::Transform* holder = in->transform()->Find("Camera Tr");
    ASSERT_NE(holder, nullptr);
    RQ_SplitScreen::Item* item = split->ItemAt(0);
    ASSERT_NE(item->cam.get(), nullptr);
    // The input, the camera and the pane item refer to each other, and the camera hangs under the
    // input's own holder object.
    EXPECT_EQ(input->viewCamera.get(), item->cam.get());
    EXPECT_EQ(item->cam->transform()->parent(), holder);
    EXPECT_EQ(item->cam->object()->tag, "Untagged");
    EXPECT_EQ(input->splitItem.get(), item);
    // One player: keyboard and mouse, the sum of all pads, the audio listener.
    EXPECT_TRUE(input->isInputKeyBoard);
    EXPECT_TRUE(input->isJoyInput);
    EXPECT_EQ(input->inputFromJoy, nullptr);
    EXPECT_TRUE(item->cam->object()->GetComponent<eng::AudioListener>()->enabled());
    ExpectScreenRect(0, {0, 0, 1280, 720});
    EXPECT_EQ(RQ_SplitScreen::GetUserInputByIndex(0), input);
    EXPECT_EQ(RQ_SplitScreen::GetUserInputByIndex(1), nullptr);
    // A second Init does nothing.
    split->Init();
    EXPECT_EQ(split->count(), 1);
}

TEST_F(SplitScreenWorld, ReLayoutWhenTheCountChanges) {
    split->SetCount(4);
    // The layout counts y from the top and this rectangle from the bottom, so the upper left pane,
    // at 0 in the layout, has its lower edge at 720 - 360 = 360 here.
    ExpectScreenRect(0, {0, 360, 640, 360});
    ExpectScreenRect(1, {640, 360, 640, 360});
    ExpectScreenRect(2, {0, 0, 640, 360});
    ExpectScreenRect(3, {640, 0, 640, 360});
    for (int i = 0; i < 4; ++i) {
        RQ_SplitScreen::Item* it = split->ItemAt(i);
        EXPECT_TRUE(it->isUsed());
        // Keyboard and mouse stay with player 1, and so does the single enabled audio listener.
        EXPECT_EQ(it->inputControl->isInputKeyBoard, i == 0);
        EXPECT_EQ(it->cam->object()->GetComponent<eng::AudioListener>()->enabled(), i == 0);
        // Several players: every view is a texture of the pane's size times the resolution setting.
        ASSERT_NE(it->target, nullptr);
        // The expected size comes from the current setting, so the test holds at any resolution.
        // With a factor of 0.5, for example, a 640 x 360 pane would get a 320 x 180 texture.
        float a = RQ_SettingsValues::Render::Resolution::GetAlpha();
        EXPECT_EQ(it->target->width(), std::max(64, int(a * 640)));
        EXPECT_EQ(it->target->height(), std::max(64, int(a * 360)));
        EXPECT_EQ(it->cam->targetTexture, it->target);
        EXPECT_EQ(it->img->texture, it->target);
    }
    // With several players player 1 reads no pad (none attached: nobody does).
    EXPECT_FALSE(split->ItemAt(0)->inputControl->isJoyInput);
    EXPECT_EQ(RQ_SplitScreen::GetUserInputByIndex(3), split->ItemAt(3)->inputControl.get());

    split->SetCount(3);
    ExpectScreenRect(0, {0, 360, 640, 360});
    ExpectScreenRect(1, {640, 360, 640, 360});
    // With three players the last pane takes the full width, so it grows from 640 to 1280 when the
    // fourth one leaves.
    ExpectScreenRect(2, {0, 0, 1280, 360});
    // The pane is switched off and not destroyed: its input object is still there to be asked, but
    // is inactive.
    EXPECT_FALSE(split->ItemAt(3)->isUsed());
    EXPECT_FALSE(split->ItemAt(3)->inputControl->object()->activeSelf());

    split->SetCount(2);
    ExpectScreenRect(0, {0, 360, 1280, 360});
    ExpectScreenRect(1, {0, 0, 1280, 360});
    // The third input still exists at this point, but the lookup returns null because its pane is
    // not in use.
    EXPECT_EQ(RQ_SplitScreen::GetUserInputByIndex(2), nullptr);

    split->SetCount(1);
    ExpectScreenRect(0, {0, 0, 1280, 720});
    // Back to a single player, who reads the pads again even though none is attached.
    EXPECT_TRUE(split->ItemAt(0)->inputControl->isJoyInput);
    // Panes are made once and kept: back to four players reuses the same inputs.
    RQ_InputControl* second = split->ItemAt(1)->inputControl.get();
    split->SetCount(4);
    EXPECT_EQ(split->ItemAt(1)->inputControl.get(), second);
    EXPECT_TRUE(second->object()->activeSelf());
}

TEST_F(SplitScreenWorld, ScreenSizeChangeReLaysOut) {
    split->SetCount(2);
    eng::App::SetScreen(1000, 600, 96);
    // Setting the screen size does not move the panes by itself; the change is noticed during the
    // next step.
    tw.Step(1);
    ExpectScreenRect(1, {0, 0, 1000, 300});
    EXPECT_EQ(split->w, 1000);
    EXPECT_EQ(split->h, 600);
}

TEST_F(SplitScreenWorld, TexturesNeverSmallerThan64) {
    RQ_SplitScreen::Item* it = split->ItemAt(0);
    // A lone player can also have a texture. It is made here so that UpResolution has one to
    // resize.
    it->CheckSize(50, 20);
    ASSERT_NE(it->target, nullptr);
    // The setting is static, so the old value is kept and put back at the end.
    int old = RQ_SettingsValues::Render::Resolution::val;
    // A quarter of 400 x 200 is 100 x 50. The width stays at 100, while the height of 50 is below
    // the minimum and is raised to 64.
    RQ_SettingsValues::Render::Resolution::val = 25;
    eng::App::SetScreen(400, 200, 96);
    split->UpResolution();
    EXPECT_EQ(it->target->height(), 64);
    EXPECT_EQ(it->target->width(), 100);
    RQ_SettingsValues::Render::Resolution::val = old;
}

TEST_F(SplitScreenWorld, FadeAndBlood) {
    RQ_SplitScreen::Item* it = split->ItemAt(0);
    ASSERT_NE(it->imgFade.get(), nullptr);
    ASSERT_NE(it->imgBlood.get(), nullptr);
    using FS = RQ_SplitScreen::Item::FadeState;
    // The game clock is in milliseconds and is moved by hand, so that the fade can be checked at
    // exact moments without stepping the world.
    RQ_Zelqa_Time::GameThisFrame = 1000;
    it->SetFade(false);  // not faded: nothing
    EXPECT_EQ(it->fadeState, FS::Unfaded);
    it->SetFade(true);
    EXPECT_EQ(it->fadeState, FS::MoveToFade);
    RQ_Zelqa_Time::GameThisFrame = 1600;
    it->SetFade(true);  // already fading: nothing
    // The start time is still 1000. A repeated request must not restart the fade, or calling it
    // again and again would keep the screen from ever going dark.
    EXPECT_FLOAT_EQ(it->fadeShowTime, 1000);
    it->UpFade();
    // 600 ms after the start the alpha is one half, which puts the full fade at 1200 ms.
    EXPECT_NEAR(it->imgFade->color.a, 0.5f, 1e-4f);
    EXPECT_TRUE(it->imgFade->object()->activeSelf());
    // The opposite request is dropped while the fade is still running and is not remembered; it
    // has to be made again once the pane is fully faded.
    it->SetFade(false);  // still fading in: nothing
    EXPECT_EQ(it->fadeState, FS::MoveToFade);
    // 1300 ms after the start, past the end of the fade.
    RQ_Zelqa_Time::GameThisFrame = 2300;
    it->UpFade();
    EXPECT_EQ(it->fadeState, FS::Faded);
    it->SetFade(false);
    EXPECT_EQ(it->fadeState, FS::MoveToUnfade);
    // The way back is timed from its own start at 2300, so it is over 1300 ms later, and the
    // overlay object is switched off.
    RQ_Zelqa_Time::GameThisFrame = 3600;
    it->UpFade();
    EXPECT_EQ(it->fadeState, FS::Unfaded);
    EXPECT_FALSE(it->imgFade->object()->activeSelf());

    RQ_Zelqa_Time::GameThisFrame = 5000;
    it->ShowBlood();
    struct B {
        float t, alpha;
    };
    // The numbers fit a rise over the first 150 ms and a fall over the next 500: 100 / 150 =
    // 0.6667, and at 400 ms there are 250 of the 500 left, which is 0.5.
    for (B b : {B{100, 0.6667f}, B{400, 0.5f}}) {
        RQ_Zelqa_Time::GameThisFrame = 5000 + b.t;
        it->UpBlood();
        EXPECT_TRUE(it->imgBlood->object()->activeSelf());
        EXPECT_NEAR(it->imgBlood->color.a, b.alpha, 1e-3f) << "at " << b.t << " ms";
    }
    // At 650 ms the overlay is finished. It is hidden and its start time goes back to 0.
    RQ_Zelqa_Time::GameThisFrame = 5650;
    it->UpBlood();
    EXPECT_FALSE(it->imgBlood->object()->activeSelf());
    EXPECT_FLOAT_EQ(it->bloodShowTime, 0);
}
