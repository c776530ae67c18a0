// The scene root: the start-up road of the main scene, the global tick running first, the pause
// flag, the camera facts and the development control switch.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ai/RQ_AI.h"
#include "frame/GRendererSystem.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Cursor.h"
#include "frame/RQ_Game_String.h"
#include "frame/RQ_SettingsValues.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "ui/RQ_AskBoxUI.h"
#include "ui/RQ_MenuEsc.h"
#include "support/TestControl.h"
#include "support/TestWorld.h"

using eng::Vec3;
using eng::test::TestControl;

namespace {

// Records, in each pass, whether the scene root had already latched the clocks of that pass.
class TickProbe : public eng::Component {
public:
    int updates = 0;
    int behindInUpdate = 0;  // frames in which the frame counter moved on only after this update
    uint32_t frameIdInUpdate = 0;
    int steps = 0;
    int staleInStep = 0;     // steps in which GameThisFrame was not this step's game time

    void OnUpdate() override {
        frameIdInUpdate = RQ_Zelqa_Time::curFrameID;
        ++updates;
    }
    void OnLateUpdate() override {
        if (RQ_Zelqa_Time::curFrameID != frameIdInUpdate) ++behindInUpdate;
    }
    void OnFixedStep() override {
        ++steps;
        if (RQ_Zelqa_Time::GameThisFrame != RQ_Zelqa_Time::Game()) ++staleInStep;
    }
};

void ResetCameraFacts() {
    RQ_Game_Camera::firstCam = nullptr;
    RQ_Game_Camera::firstCamPos = {0, 0, 0};
    RQ_Game_Camera::firstCamDir = {0, 0, 0};
}

// A press of a key in the coming frame (no input module runs: the test starts the input frames).
void PressForOneFrame(eng::test::TestWorld& tw, int code) {
    eng::InputState& s = eng::Input::State();
    s.NewFrame();
    s.KeyEvent(code, true);
    tw.Step();
    s.NewFrame();
    s.KeyEvent(code, false);
}

}  // namespace

TEST(QuorvaneStartUp, MainSceneRunsTheStartRoadWithTheSceneRootTickingFirst) {
    eng::App::SetScreen(1280, 720, 96);
    ResetCameraFacts();
    RQ_SplitScreen::defCamTr.Reset();
    ASSERT_TRUE(eng::Layers::Load(eng::App::ContentDir() + "/layers.xml"));
    eng::LogCapture log;
    eng::test::TestWorld tw(true);
    eng::World& w = tw.world();
    // Made before the scene, so creation order alone would tick it before the scene root.
    TickProbe* probe = w.CreateObject("Probe")->AddComponent<TickProbe>();
    eng::Content::LoadScene(w, "Main");
    tw.Step(3);

    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    Quorvane* root = Quorvane::me();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(probe->behindInUpdate, 0);
    EXPECT_EQ(probe->staleInStep, 0);
    EXPECT_EQ(probe->updates, 3);
    EXPECT_GE(probe->steps, 3);

    // The settings tree exists and the scene root sits at the origin.
    EXPECT_NE(RQ_SettingsValues::me, nullptr);
    EXPECT_EQ(root->transform()->position(), Vec3(0, 0, 0));

    // The main camera became the UI-only camera; the players' cameras start at its old pose.
    eng::Camera* ui = root->cameraForUI.get();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->object()->name, "Main Camera");
    EXPECT_EQ(ui->transform()->position(), Vec3(0, 0, 0));
    EXPECT_EQ(RQ_SplitScreen::defCamTr.pos, Vec3(0, 3, -8));
    ASSERT_NE(eng::Layers::GetMask({"UI"}), 0u);
    EXPECT_EQ(uint32_t(ui->cullingMask), eng::Layers::GetMask({"UI"}));
    EXPECT_EQ(ui->clearFlags, eng::CameraClearFlags::Nothing);
    EXPECT_EQ(ui->renderingPath, eng::RenderingPath::Forward);
    EXPECT_FALSE(ui->allowHDR);
    EXPECT_EQ(ui->object()->GetComponent<eng::AudioListener>(), nullptr);

    // The G-buffer renderer object under the scene root.
    eng::Transform* g = root->transform()->Find("DefferedRendererSystem");
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->object()->GetComponent<GRendererSystem>(), nullptr);

    // Split screen with player 1, whose camera is the first camera of the camera facts.
    ASSERT_NE(RQ_SplitScreen::me.get(), nullptr);
    EXPECT_EQ(RQ_SplitScreen::me->count(), 1);
    eng::SceneObject* user = w.Find("UserInput [1]");
    ASSERT_NE(user, nullptr);
    RQ_InputControl* in = user->GetComponent<RQ_InputControl>();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(RQ_InputControl::GetFirstUser(), in);
    EXPECT_TRUE(in->isInputKeyBoard);
    EXPECT_NE(in->ai.get(), nullptr);
    ASSERT_NE(in->viewCamera.get(), nullptr);
    EXPECT_EQ(RQ_Game_Camera::GetCamByIndex(0), in->viewCamera.get());
    EXPECT_EQ(RQ_Game_Camera::firstCam.get(), in->viewCamera.get());
    EXPECT_EQ(RQ_Game_Camera::firstCamPos, in->viewCamera->transform()->position());
    // No start object and no human pool yet: nobody is driven, the pane keeps retrying.
    EXPECT_EQ(in->current.get(), nullptr);
}

class QuorvaneWorld : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    Quorvane* root = nullptr;
    bool wasDev = false;

    void SetUp() override {
        wasDev = eng::App::IsDevelopmentBuild();
        ResetCameraFacts();
        eng::Input::State().Reset();
        root = tw.world().CreateObject("Quorvane")->AddComponent<Quorvane>();
        tw.Step();
    }
    void TearDown() override {
        eng::App::SetDevelopmentBuild(wasDev);
        eng::Time::SetScale(1);
        eng::Input::State().Reset();
    }
    TestControl* MakeControl(const std::string& name) {
        return tw.world().CreateObject(name)->AddComponent<TestControl>();
    }
};

TEST_F(QuorvaneWorld, PauseIsAFlagNotACounter) {
    const float t0 = RQ_Zelqa_Time::Game();
    root->SetIsPaused(true);
    root->SetIsPaused(true);
    EXPECT_TRUE(root->isPaused());
    EXPECT_EQ(eng::Time::Scale(), 0.0f);
    tw.Step(5);
    EXPECT_EQ(RQ_Zelqa_Time::Game(), t0);
    root->SetIsPaused(false);
    EXPECT_FALSE(root->isPaused());
    EXPECT_EQ(eng::Time::Scale(), 1.0f);
    tw.Step(5);
    EXPECT_GT(RQ_Zelqa_Time::Game(), t0);
}

TEST_F(QuorvaneWorld, CameraFactsWithoutAnyPlayerCamera) {
    tw.Step(2);
    EXPECT_EQ(RQ_Game_Camera::firstCam.get(), nullptr);
    EXPECT_FLOAT_EQ(RQ_Game_Camera::GetMinDist({3, 4, 0}), 5);
    try {
        RQ_Game_Camera::GetCamByIndex(1);
        FAIL() << "index 1 must throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Imp cam index > 0");
    }
}

TEST_F(QuorvaneWorld, CameraFactsFollowTheFirstInputCameraAndKeepTheLastPose) {
    eng::SceneObject* camObj = tw.world().CreateObject("Cam");
    eng::Camera* cam = camObj->AddComponent<eng::Camera>();
    camObj->transform()->SetPosition({10, 0, 0});
    RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, nullptr);
    in->viewCamera = cam;
    tw.Step();
    EXPECT_EQ(RQ_Game_Camera::firstCam.get(), cam);
    EXPECT_FLOAT_EQ(RQ_Game_Camera::GetMinDist({10, 0, 5}), 5);
    EXPECT_FLOAT_EQ(RQ_Game_Camera::GetDot01({10, 0, 20}), 1);  // straight ahead (+z)
    EXPECT_FLOAT_EQ(RQ_Game_Camera::GetDot01({10, 0, -20}), 0);
    tw.world().Destroy(camObj);
    tw.Step(2);
    EXPECT_EQ(RQ_Game_Camera::firstCam.get(), nullptr);
    EXPECT_EQ(RQ_Game_Camera::firstCamPos, Vec3(10, 0, 0));
}

TEST_F(QuorvaneWorld, F1HandsTheKeyboardInputAroundTheTopLevelControlsInADevelopmentRun) {
    eng::App::SetDevelopmentBuild(true);
    TestControl* a = MakeControl("A");
    TestControl* seated = MakeControl("Seated");
    TestControl* b = MakeControl("B");
    TestControl* c = MakeControl("C");
    seated->SetParentControl(a);
    RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, a);
    in->isInputKeyBoard = true;
    // A computer driver made first does not read the keyboard and is passed over.
    RQ_InputControl::Create("Input AI. X", RQ_InputControl::Type::Ai, nullptr);

    const RQ_Control* order[] = {b, c, a, b};
    for (const RQ_Control* want : order) {
        PressForOneFrame(tw, eng::KeyCode::F1);
        EXPECT_EQ(in->current.get(), want);
    }
    // A current control outside the collection (a seated person) is left alone.
    in->SetCurrent(seated);
    PressForOneFrame(tw, eng::KeyCode::F1);
    EXPECT_EQ(in->current.get(), seated);
    // An input driving nothing gets the first top-level control.
    in->SetCurrent(nullptr);
    PressForOneFrame(tw, eng::KeyCode::F1);
    EXPECT_EQ(in->current.get(), a);
}

TEST_F(QuorvaneWorld, F1DoesNothingOutsideADevelopmentRun) {
    eng::App::SetDevelopmentBuild(false);
    TestControl* a = MakeControl("A");
    MakeControl("B");
    RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, a);
    in->isInputKeyBoard = true;
    PressForOneFrame(tw, eng::KeyCode::F1);
    EXPECT_EQ(in->current.get(), a);
}

TEST_F(QuorvaneWorld, EscOpensThePauseMenuOnceAndClosesItWhenOpen) {
    root->Esc(false);  // no template: nothing opens
    EXPECT_FALSE(RQ_MenuEsc::me.IsLive());
    eng::SceneObject* t =
        eng::Content::TemplateFromText(tw.world(), "<object name=\"Menu\"><RQ_MenuEsc/></object>", "Menu");
    ASSERT_NE(t, nullptr);
    root->ui.menuEsc = t;
    root->Esc(false);
    ASSERT_TRUE(RQ_MenuEsc::me.IsLive());
    EXPECT_EQ(RQ_MenuEsc::me->transform()->parent(), root->transform());
    root->Esc(false);  // open: back closes the first page, which is the menu
    tw.Step();
    EXPECT_FALSE(RQ_MenuEsc::me.IsLive());
    EXPECT_EQ(root->transform()->Find("Menu(Clone)"), nullptr);
}

TEST(QuorvaneStart, CurtainAndStartMenuOnlyOutsideVirtualReality) {
    for (bool vr : {false, true}) {
        SCOPED_TRACE(vr ? "VR" : "screen");
        eng::Vr::SetEnabledForTests(vr);
        eng::test::TestWorld tw;
        eng::World& w = tw.world();
        eng::SceneObject* curtain = eng::Content::TemplateFromText(w, "<object name=\"Curtain\"/>", "Curtain");
        eng::SceneObject* menu = eng::Content::TemplateFromText(w, "<object name=\"Menu\"><RQ_MenuEsc/></object>", "Menu");
        Quorvane* root = w.CreateObject("Quorvane")->AddComponent<Quorvane>();
        root->ui.loadingPrefab = curtain;
        root->ui.menuEsc = menu;
        tw.Step();
        EXPECT_EQ(w.Find("Curtain(Clone)") != nullptr, !vr);
        EXPECT_EQ(root->transform()->Find("Menu(Clone)") != nullptr, !vr);
        EXPECT_EQ(RQ_MenuEsc::me.IsLive(), !vr);
    }
    eng::Vr::SetEnabledForTests(false);
}

TEST_F(QuorvaneWorld, MiddleMouseHidesTheCursorOnlyWhileNoModalScreenIsOpen) {
    RQ_Game_Cursor::hiddentByMiddleMouse = false;
    RQ_Game_Cursor::CheckState();
    EXPECT_TRUE(eng::Cursor::Visible());
    EXPECT_FALSE(eng::Cursor::Locked());
    PressForOneFrame(tw, eng::KeyCodes::MouseButton(2));
    EXPECT_TRUE(RQ_Game_Cursor::hiddentByMiddleMouse);
    EXPECT_FALSE(eng::Cursor::Visible());
    EXPECT_TRUE(eng::Cursor::Locked());
    // A modal screen shows the cursor while it is open, and hides it again when it closes.
    RQ_AskBoxUI::createdCount = 1;
    RQ_Game_Cursor::CheckState();
    EXPECT_TRUE(eng::Cursor::Visible());
    EXPECT_FALSE(eng::Cursor::Locked());
    RQ_AskBoxUI::createdCount = 0;
    RQ_Game_Cursor::CheckState();
    EXPECT_FALSE(eng::Cursor::Visible());
    EXPECT_TRUE(eng::Cursor::Locked());
    RQ_Game_Cursor::hiddentByMiddleMouse = true;
}

// The starting wish (hidden by the middle mouse outside the editor) holds from the start: the
// cursor is hidden and locked without a click, and the first middle click shows it.
TEST(QuorvaneCursor, TheStartingStateIsAppliedWhenTheSceneRootStarts) {
    eng::test::TestWorld tw;
    eng::Input::State().Reset();
    eng::Cursor::SetVisible(true);
    eng::Cursor::SetLocked(false);
    RQ_Game_Cursor::hiddentByMiddleMouse = true;
    tw.world().CreateObject("Quorvane")->AddComponent<Quorvane>();
    tw.Step();
    EXPECT_FALSE(eng::Cursor::Visible());
    EXPECT_TRUE(eng::Cursor::Locked());
    PressForOneFrame(tw, eng::KeyCodes::MouseButton(2));
    EXPECT_FALSE(RQ_Game_Cursor::hiddentByMiddleMouse);
    EXPECT_TRUE(eng::Cursor::Visible());
    EXPECT_FALSE(eng::Cursor::Locked());
    RQ_Game_Cursor::hiddentByMiddleMouse = true;
    eng::Input::State().Reset();
}

TEST(GameString, TrimAfterDot) {
    struct Case {
        const char* text;
        int count;
        const char* want;
    } cases[] = {{"59.8765", 1, "59.8"}, {"59.8765", 2, "59.87"}, {"59.8", 5, "59.8"},
                 {"60", 2, "60"},        {"1.5", 0, "1."},       {"a.b.c", 3, "a.b.c"}};
    for (const Case& k : cases) EXPECT_EQ(RQ_Game_String::TrimAfterDot(k.text, k.count), k.want) << k.text;
}
