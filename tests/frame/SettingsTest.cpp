// The settings tree: its saved XML, loading with normalisation, resets, the mixer volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/RQ_Game_FPS.h"
#include "frame/SettingsFixture.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "frame/RQ_Game_Enum.h"
#include "platform/input/KeyCodes.h"
#include "platform/render/Screen.h"
#include "platform/xml/Xml.h"
#include "players/RQ_InputControl.h"

using quorvane::test::SettingsWorld;

namespace {

// Gives an empty string for a missing key too, so a test that must tell the two apart asks HasKey
// instead.
std::string Saved() { return eng::Prefs::GetString("Settings", ""); }

// The whole text is compared, so a renamed attribute, a changed default or a different order of
// groups or attributes fails here. The order matters beyond looks: Quality stands before SSAO and
// Reflection, which lets their own saved values win over what Quality sets.
TEST(SettingsTest, AFreshRunWritesNothingUntilAChangeThenTheDefaultTree) {
    SettingsWorld w;
    EXPECT_FALSE(eng::Prefs::HasKey("Settings"));
    RQ_SettingsValues::me->Save();
    EXPECT_EQ(Saved(),
              "<Settings>"
              "<User Language=\"en\" ShowGui=\"true\" HardLevel=\"Normal\"/>"
              "<Render FullScrean=\"true\" ActiveDisplay=\"1\" Resolution=\"72\" Quality=\"Good\" VSync=\"false\" "
              "Textures=\"Full Size\" Anisotropic=\"ByTexture\" DistanceView=\"0\" Animation=\"Normal\" "
              "Reflection=\"false\" SSAO=\"Low\" ColorCorrection=\"Medium\" DefferedRendering=\"true\"/>"
              "<Sound Sound_Enabled=\"true\" Sound_Total=\"100\" Sound_Effects=\"100\" Sound_Music=\"100\"/>"
              "<Keyboard Unknown=\"None\" Camera=\"C\" LookBack=\"B\" EnterToVehice=\"E\" VehicleBegin=\"None\" "
              "Car_Gaz=\"W\" Car_Tormoz=\"S\" Car_Left=\"A\" Car_Right=\"D\" Car_Fire=\"Mouse0\" "
              "Car_Weapone=\"Mouse1\" Car_HandBreak=\"Space\" Car_Nitro=\"LeftShift\" HumanBegin=\"None\" "
              "Human_Up=\"W\" Human_Down=\"S\" Human_Left=\"A\" Human_Right=\"D\" Human_Fire=\"Mouse0\" "
              "Human_Weapone=\"Mouse1\" Human_Jump=\"Space\" Human_Run=\"LeftShift\"/>"
              "<JoyStickS version=\"2\" Unknown=\"Unknown\" Camera=\"R_Stick\" LookBack=\"L_Stick\" "
              "EnterToVehice=\"Y\" VehicleBegin=\"Unknown\" Car_Gaz=\"R_Trigger\" Car_Tormoz=\"L_Trigger\" "
              "Car_Left=\"L_Stick_X_m\" Car_Right=\"L_Stick_X_p\" Car_Fire=\"X\" Car_Weapone=\"L_Button\" "
              "Car_HandBreak=\"B\" Car_Nitro=\"A\" HumanBegin=\"Unknown\" Human_Up=\"L_Stick_Y_p\" "
              "Human_Down=\"L_Stick_Y_m\" Human_Left=\"L_Stick_X_m\" Human_Right=\"L_Stick_X_p\" "
              "Human_Fire=\"R_Trigger\" Human_Weapone=\"L_Button\" Human_Jump=\"B\" Human_Run=\"A\"/>"
              "<Touches InvMouseY=\"false\"/>"
              "<VR VR_ShowDeviceView=\"true\"/>"
              "<DEV ShowFPS=\"false\"/>"
              "</Settings>");
}

// Each attribute tries one way a saved value can be off. Percentages are clamped, so 150 becomes
// 100 and -20 becomes 0. Names are matched by exact case, so "hard" falls back to Normal. An
// attribute left out, like Reflection here, is not reset to its default of false: it keeps the
// true that the Beautiful cascade gave it.
TEST(SettingsTest, SavedValuesLoadNormalisedAndApplied) {
    SettingsWorld w(
        "<Settings><User Language=\"de\" HardLevel=\"hard\"/>"
        "<Render Resolution=\"1000\" Quality=\"Beautiful\" SSAO=\"Off\"/>"
        "<Sound Sound_Total=\"150\" Sound_Effects=\"-20\" Sound_Music=\"x\"/>"
        "<Keyboard Car_Gaz=\"None\" Car_Tormoz=\"UpArrow\" Car_Left=\"bogus\"/>"
        "<Touches InvMouseY=\"True\"/><Extra a=\"1\"/></Settings>");
    RQ_SettingsValues& s = w.s();
    EXPECT_EQ(s.user->language->GetValue(), "en");  // undeclared language: the table's first
    EXPECT_EQ(s.user->hardLevel->GetValue(), "Normal");
    EXPECT_EQ(RQ_Settings::hardLevel, RQ_Settings::HardLevel::Normal);
    EXPECT_EQ(s.render->resolution->val, 100);  // held at 100 %
    EXPECT_EQ(s.render->quality->GetValue(), "Beautiful");
    EXPECT_EQ(s.render->ssao->GetValue(), "Off");  // saved after Quality: overrides the cascade
    EXPECT_EQ(s.render->reflection->GetValue(), "true");  // from the Beautiful cascade
    EXPECT_EQ(s.sound->total->val, 100);
    EXPECT_EQ(s.sound->effects->val, 0);
    EXPECT_EQ(s.sound->music->val, 0);  // not a number reads 0
    // A saved "None" is refused for Car_Gaz, so the default W stays. The sum relies on letter key
    // codes running on from A without gaps: 'w' - 'a' is 22, so W is A + 22.
    EXPECT_EQ(s.keyboard->GetCode(RQ_InputControl::But::Car_Gaz), eng::KeyCode::A + ('w' - 'a'));
    EXPECT_EQ(s.keyboard->GetCode(RQ_InputControl::But::Car_Tormoz), eng::KeyCode::UpArrow);
    EXPECT_EQ(s.keyboard->GetCode(RQ_InputControl::But::Car_Left), eng::KeyCode::A);
    EXPECT_FALSE(RQ_SettingsValues::Touches::InvMouseY::isInvert);  // only exactly "true"
}

TEST(SettingsTest, PadBindingsLoadOnlyFromVersionTwo) {
    struct Case {
        const char* version;
        const char* expected;
    };
    // Car_Gaz="A" is a valid binding in all three cases, so only the version decides whether it is
    // taken: with none or with 1 the default R_Trigger stays, with 2 it becomes A.
    for (const Case& c : {Case{"", "R_Trigger"}, Case{" version=\"1\"", "R_Trigger"}, Case{" version=\"2\"", "A"}}) {
        SettingsWorld w(std::string("<Settings><JoyStickS") + c.version + " Car_Gaz=\"A\" Car_Nitro=\"Nope\"/></Settings>");
        EXPECT_EQ(w.s().joystick->GetJoyBut(RQ_InputControl::But::Car_Gaz), RQ_Game_Enum::ToEnum(c.expected, RQ_JoyStick::But::Unknown))
            << c.version;
        // "Nope" is no button, so Car_Nitro reads its default A under each version, whether the
        // bindings were skipped or the name was refused.
        EXPECT_EQ(w.s().joystick->GetJoyBut(RQ_InputControl::But::Car_Nitro), RQ_JoyStick::But::A);
    }
}

// A pad button name that is not a button, "Count" (the end of the name table) included, is
// refused and the binding keeps its default.
TEST(SettingsTest, PadBindingsRefuseNamesThatAreNoButton) {
    // Besides an unknown name, the list tries the end marker in both cases, an empty name and a
    // number, so neither "count" nor a numeric index gets through as a button.
    for (const char* name : {"Nope", "Count", "", "count", "26"}) {
        SettingsWorld w(std::string("<Settings><JoyStickS version=\"2\" Car_Gaz=\"") + name + "\"/></Settings>");
        EXPECT_EQ(w.s().joystick->GetJoyBut(RQ_InputControl::But::Car_Gaz), RQ_JoyStick::But::R_Trigger) << name;
        auto& gaz = *w.s().joystick->buttons[int(RQ_InputControl::But::Car_Gaz)];
        // Loading and setting are separate ways in, so the same name is also tried on the live
        // value; a refused name leaves the current binding as it was.
        gaz.SetValue(name);
        EXPECT_EQ(gaz.GetValue(), "R_Trigger") << name;
    }
}

// The saved display number counts from 1; values at the ends of the int range pick the first or
// the last display without overflowing.
TEST(SettingsTest, ActiveDisplayIsHeldToTheDisplaysThereAre) {
    // The size is cast to int before the subtraction, so an empty display list gives -1 and not a
    // huge unsigned number; std::max then turns that into index 0.
    const int last = int(eng::Screen::displays().size()) - 1;
    struct Case {
        const char* saved;
        int index;
    };
    // The index is the saved number less 1, held between 0 and the last display. Subtracting 1
    // from -2147483648 would overflow an int, so that end has to be caught before the subtraction.
    // Text that is no number picks the first display.
    for (const Case& c : {Case{"-2147483648", 0}, Case{"0", 0}, Case{"1", 0}, Case{"2147483647", std::max(last, 0)},
                          Case{"x", 0}}) {
        SettingsWorld w(std::string("<Settings><Render ActiveDisplay=\"") + c.saved + "\"/></Settings>");
        EXPECT_EQ(w.render().activeDisplay->DisplayIndex(), c.index) << c.saved;
    }
}

// The fixed message keeps its text and the error, and names the preference key after them.
TEST(SettingsTest, TheLoadFailureNamesThePreferenceKey) {
    // The two texts fail at different stages: the first is broken XML, the second parses well but
    // has a version that is not a number. Both have to end in the same message.
    for (const char* text : {"<Settings><User Language=", "<Settings><JoyStickS version=\"two\"/></Settings>"}) {
        // The capture has to exist before the world, because the load and its message happen
        // inside the fixture's constructor.
        eng::LogCapture log;
        SettingsWorld w(text);
        bool found = false;
        for (const eng::LogEntry& e : log.Entries())
            if (e.text.rfind("Fail to Load xml ", 0) == 0) {
                found = true;
                // The compared string is the message with no error text in it: 17 characters of
                // prefix plus 17 for the space and the key part, 34 in all. Anything longer shows
                // that an error text stands between them.
                EXPECT_GT(e.text.size(), std::string("Fail to Load xml  (key \"Settings\")").size()) << e.text;
                // The key part is 16 characters long. The prefix already matched 17, so the
                // subtraction cannot wrap below zero.
                EXPECT_EQ(e.text.substr(e.text.size() - 16), "(key \"Settings\")") << e.text;
            }
        EXPECT_TRUE(found) << text;
    }
}

// A failed parse must leave a usable tree and not a missing or half-built one, so values from two
// different groups are checked against their defaults.
TEST(SettingsTest, UnreadableTextLogsTheFixedMessageAndKeepsTheDefaults) {
    for (const char* text : {"<Settings><User Language=", "not xml at all"}) {
        eng::LogCapture log;
        SettingsWorld w(text);
        EXPECT_EQ(w.s().sound->total->val, 100);
        EXPECT_EQ(w.s().render->quality->GetValue(), "Good");
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Fail to Load xml ")) << text;
    }
}

// A failure ends the load where it happens, with no rollback. Sound comes before JoyStickS and
// keeps its 40, while Touches comes after and is never reached, though its own text is valid. A
// version of "two" therefore costs more than a version of 1, which only skips the pad bindings.
TEST(SettingsTest, AFailingGroupLogsTheFixedMessageAndKeepsWhatWasReached) {
    eng::LogCapture log;
    SettingsWorld w(
        "<Settings><Sound Sound_Total=\"40\"/><JoyStickS version=\"two\"/><Touches InvMouseY=\"true\"/></Settings>");
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Fail to Load xml "));
    EXPECT_EQ(w.s().sound->total->val, 40);                             // before the failure
    EXPECT_FALSE(RQ_SettingsValues::Touches::InvMouseY::isInvert);     // after it: default
}

// A binding is held twice, as text in the settings value and as a key code in each input
// component. Setting or resetting the value has to update the component that is already there, or
// the game would go on using the old key.
TEST(SettingsTest, KeyboardBindingsReachTheInputsAndResetToDefaults) {
    SettingsWorld w;
    eng::SceneObject* o = w.tw.world().CreateObject("UserInput [1]");
    auto* in = o->AddComponent<RQ_InputControl>();
    auto& gaz = *w.s().keyboard->buttons[int(RQ_InputControl::But::Car_Gaz)];
    gaz.SetValue("UpArrow");
    EXPECT_EQ(in->ButValue[int(RQ_InputControl::But::Car_Gaz)].keyBoardKode, eng::KeyCode::UpArrow);
    gaz.SetValue("None");  // ignored
    EXPECT_EQ(gaz.GetValue(), "UpArrow");

    w.s().keyboard->ToDef(true);
    EXPECT_EQ(gaz.GetValue(), "W");
    EXPECT_EQ(in->ButValue[int(RQ_InputControl::But::Car_Gaz)].keyBoardKode, eng::KeyCode::A + ('w' - 'a'));
    // None is the default of VehicleBegin, so a reset has to leave it there, although the same
    // text is ignored when set on Car_Gaz.
    EXPECT_EQ(w.s().keyboard->buttons[int(RQ_InputControl::But::VehicleBegin)]->GetValue(), "None");
    EXPECT_NE(Saved().find("Car_Gaz=\"W\""), std::string::npos);  // a group reset saves
}

TEST(SettingsTest, MixerVolumesFollowTheSoundValuesAndThePauseMenu) {
    SettingsWorld w;
    w.tw.Step(1);  // before the first frame the volumes are applied
    EXPECT_FLOAT_EQ(SettingsWorld::Db("master"), 0);
    auto& snd = *w.s().sound;
    snd.total->SetValue("50");
    // 50 % is passed on as 0.5. A plain 20 * log10(0.5) would give about -6.02 dB, so the curve
    // used here falls off more steeply.
    EXPECT_NEAR(SettingsWorld::Db("master"), -10.36f, 0.01f);
    EXPECT_NEAR(RQ_SettingsValues::Sound::Db(0.5f), -10.36f, 0.01f);
    snd.enabled->SetValue("false");
    // Switching sound off drives master to the -80 dB floor. Effects and music are not touched by
    // it, as the 0 dB readings at the end show while sound is still off.
    EXPECT_FLOAT_EQ(SettingsWorld::Db("master"), -80);

    eng::SceneObject* menu = w.tw.world().CreateObject("Menu");
    RQ_MenuEsc::me = menu->AddComponent<RQ_MenuEsc>();
    // Changing the menu pointer does not by itself move the mixer in this test, so the volumes are
    // recomputed by hand after each change.
    RQ_SettingsValues::Sound::UpListnerVolume();
    EXPECT_FLOAT_EQ(SettingsWorld::Db("effects"), -80);
    EXPECT_FLOAT_EQ(SettingsWorld::Db("music"), -80);
    // Only the pointer is cleared and the menu object stays in the world: the muting depends on
    // RQ_MenuEsc::me, not on whether such an object exists.
    RQ_MenuEsc::me.Reset();
    RQ_SettingsValues::Sound::UpListnerVolume();
    EXPECT_FLOAT_EQ(SettingsWorld::Db("effects"), 0);
    EXPECT_FLOAT_EQ(SettingsWorld::Db("music"), 0);
    EXPECT_EQ(eng::Screen::targetFrameRate(), 60);
}

TEST(SettingsTest, ValuesHeldInStaticsAndWidgetsFindTheirValue) {
    SettingsWorld w;
    RQ_SettingsValues& s = w.s();
    s.user->hardLevel->SetValue("Hard");
    EXPECT_FLOAT_EQ(RQ_Settings::curHardLevelMul(), 1.0f);
    s.user->hardLevel->SetValue("Easy");
    EXPECT_FLOAT_EQ(RQ_Settings::curHardLevelMul(), 0.3f);
    s.dev->showFps->SetValue("true");
    EXPECT_TRUE(RQ_Game_FPS::isVisible());
    s.dev->showFps->SetValue("false");
    s.vr->DeviceView->SetValue("false");
    EXPECT_FALSE(eng::Vr::MirrorView());
    s.vr->ToDef(false);
    EXPECT_TRUE(eng::Vr::MirrorView());

    eng::SceneObject* widget = w.tw.world().CreateObject("Sound_Music");
    // The object's current name is matched against the attribute names of the saved XML, so
    // renaming a widget changes which value it finds. Human_Run exists under both Keyboard and
    // JoyStickS, and the keyboard group comes first. An unknown name gives null, which a caller
    // has to expect.
    EXPECT_EQ(s.FindValue(widget), s.sound->music.get());
    widget->name = "Human_Run";
    EXPECT_EQ(s.FindValue(widget), s.keyboard->buttons[int(RQ_InputControl::But::Human_Run)].get());  // first match
    widget->name = "NoSuchValue";
    EXPECT_EQ(s.FindValue(widget), nullptr);
}

// The newcomer must give way without replacing the static pointer or the tree. After one frame its
// whole scene object is gone, not just the component.
TEST(SettingsTest, ASecondSettingsComponentDestroysItself) {
    SettingsWorld w;
    RQ_Settings* first = RQ_Settings::me.get();
    RQ_SettingsValues* tree = RQ_SettingsValues::me;
    eng::Content::LoadSceneText(w.tw.world(), "<scene><object name=\"Second\"><RQ_Settings/></object></scene>", "second");
    w.tw.Step(1);
    EXPECT_EQ(RQ_Settings::me.get(), first);
    EXPECT_EQ(RQ_SettingsValues::me, tree);
    EXPECT_EQ(w.tw.world().Find("Second"), nullptr);
}

// The settings component of a scene loaded again (the first one gone) keeps the run's tree: values
// changed in memory stay, and what widgets hold still lives.
TEST(SettingsTest, ALaterSettingsComponentReusesTheTreeOfTheRun) {
    SettingsWorld w;
    RQ_SettingsValues* tree = RQ_SettingsValues::me;
    // A raw pointer into the tree, as a widget would hold. If the later component built a new
    // tree, this pointer would dangle.
    RQ_Values::Value* music = tree->sound->music.get();
    music->SetValue("35");  // changed, not saved
    w.tw.world().Destroy(w.tw.world().Find("Settings"));
    w.tw.Step(1);
    // The component's own pointer clears with its object, while the tree lives on without it.
    EXPECT_EQ(RQ_Settings::me.get(), nullptr);
    eng::Content::LoadSceneText(w.tw.world(), "<scene><object name=\"Again\"><RQ_Settings/></object></scene>", "again");
    w.tw.Step(1);
    ASSERT_NE(RQ_Settings::me.get(), nullptr);
    EXPECT_EQ(RQ_SettingsValues::me, tree);
    // The preference was never written, so a fresh load would give the default 100; 35 shows that
    // the tree in memory was kept and not read again.
    EXPECT_EQ(music->GetValue(), "35");
    EXPECT_EQ(tree->sound->music->val, 35);
}

}  // namespace
