// The localization table and the localized UI texts.
#include <gtest/gtest.h>

#include "frame/RQ_Drovanmere_Localize.h"
#include "frame/SettingsFixture.h"
#include "platform/ui/Text.h"

using quorvane::test::SettingsWorld;

namespace {

const char* kTable =
    "<T en=\"lang\" note=\"x\" ru=\"lang\">"
    "<k k=\"Same\" en=\".\" ru=\"Так же\"/>"
    "<k k=\"Both\" en=\"root\" ru=\"корень\"/>"
    "<k k=\"NoRu\" en=\"only en\"/>"
    "<G1><k k=\"Both\" en=\"g1\"/><k k=\"Deep\" en=\"g1 deep\"/><G2><k k=\"Nested\" en=\"g2\"/></G2></G1>"
    "<G3><k k=\"Deep\" en=\"g3 deep\"/><k k=\"Nested\" en=\"g3\"/></G3>"
    "</T>";

TEST(LocalizationTest, KeysResolveRootFirstThenGroupsDepthFirst) {
    SettingsWorld w("", false);
    RQ_Drovanmere_LocalizationManager m(kTable);  // selects "en", the Language setting
    EXPECT_EQ(m.GetLanguages(), (std::vector<std::string>{"en", "ru"}));
    struct Case {
        const char* key;
        const char* en;
        const char* ru;
    };
    for (const Case& c : {Case{"Same", "Same", "Так же"}, Case{"Both", "root", "корень"}, Case{"Deep", "g1 deep", ""},
                          Case{"Nested", "g2", ""}, Case{"NoRu", "only en", ""},
                          Case{"Missing key", "Missing key", "Missing key"}, Case{"", "", ""}}) {
        m.curLang = &m.langArr[0];
        EXPECT_EQ(m.KeyToString(c.key), c.en) << c.key;
        m.curLang = &m.langArr[1];
        EXPECT_EQ(m.KeyToString(c.key), c.ru) << c.key;
    }
    // A table without the setting's language selects none: every text shows its key.
    RQ_Drovanmere_LocalizationManager ru("<T ru=\"lang\"><k k=\"Both\" ru=\"x\"/></T>");
    EXPECT_EQ(ru.curLang, nullptr);
    EXPECT_EQ(ru.KeyToString("Both"), "Both");
}

TEST(LocalizationTest, TheGameTableOffersEnglishAndRussianWithTheCodeKeys) {
    SettingsWorld w;
    auto& m = *RQ_Drovanmere_LocalizationManager::me;
    EXPECT_EQ(m.GetLanguages(), (std::vector<std::string>{"en", "ru"}));
    EXPECT_EQ(m.KeyToString("On"), "On");
    w.s().user->language->SetValue("ru");
    for (const char* key : {"Popup.NeedCar", "Saved", "Restart", "On", "Off", "Press Button", "Car_Gaz", "Human_Run"})
        EXPECT_NE(m.KeyToString(key), key) << key;
    w.s().user->language->SetValue("fr");  // undeclared: the first language
    EXPECT_EQ(w.s().user->language->GetValue(), "en");
}

TEST(LocalizationTest, TextsTranslateAtStartAndOnLanguageChangesEvenWhenInactive) {
    SettingsWorld w;
    eng::SceneObject* o = w.tw.world().CreateObject("Label");
    auto* text = o->AddComponent<eng::ui::Text>();
    text->text = "Saved";
    auto* loc = o->AddComponent<RQ_Drovanmere_Localize>();
    loc->SetText("Off");  // before start: the raw key
    EXPECT_EQ(text->text, "Off");
    w.s().user->language->SetValue("ru");
    w.tw.Step(1);
    EXPECT_EQ(loc->text(), "Off");
    EXPECT_EQ(text->text, "Выкл");

    o->SetActive(false);
    w.s().user->language->SetValue("en");
    EXPECT_EQ(text->text, "Off");
    loc->SetText("Restart");
    EXPECT_EQ(text->text, "Restart?");
    loc->SetText("Not in the table");
    EXPECT_EQ(text->text, "Not in the table");
}

}  // namespace
