// The localization table and the localized UI texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/RQ_Drovanmere_Localize.h"
#include "frame/SettingsFixture.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"

using quorvane::test::SettingsWorld;

namespace {

// Checks how keys become texts, first with small tables built in code, then with the game's table
// through the language setting and a UI label. The manager keeps a list of languages and a pointer
// to the current one, which the setting selects. A key missing from the table comes back as
// itself, while a key without a text in the current language gives an empty string. In this table
// "." means that the text equals the key.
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
    // Both is in the root and in G1, and the root wins. Deep is in G1 and G3, and the earlier
    // group wins. Nested gives g2 because G2, inside G1, is searched before G3; a search level by
    // level would give g3.
    for (const Case& c : {Case{"Same", "Same", "Так же"}, Case{"Both", "root", "корень"}, Case{"Deep", "g1 deep", ""},
                          Case{"Nested", "g2", ""}, Case{"NoRu", "only en", ""},
                          Case{"Missing key", "Missing key", "Missing key"}, Case{"", "", ""}}) {
        // The current language is set directly, past the setting, so that both columns are checked
        // on one manager.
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
    // A missing key would come back unchanged, so a text that differs from its key proves there is
    // a Russian entry.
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
    // The label keeps the key and not the translated text; without it a later language change
    // could not translate again.
    EXPECT_EQ(loc->text(), "Off");
    EXPECT_EQ(text->text, "Выкл");

    o->SetActive(false);
    w.s().user->language->SetValue("en");
    // There is no step after the change, so an inactive label must be updated by the setting
    // itself.
    EXPECT_EQ(text->text, "Off");
    loc->SetText("Restart");
    // Once started, SetText translates at once: the English text of this key has a question mark.
    EXPECT_EQ(text->text, "Restart?");
    loc->SetText("Not in the table");
    EXPECT_EQ(text->text, "Not in the table");
}

// A table that does not read is reported once, with where it broke; the game runs on the keys.
// Groups nested beyond the content limit are reported too, and the groups above it still work.
TEST(LocalizationTest, ABrokenOrEmptyTableIsReportedOnceWithTheOffset) {
    // Top stands outside the groups, so it must still resolve although the 20000 nested levels
    // pass the limit of 100.
    std::string deep = "<L en=\"lang\"><k k=\"Top\" en=\"top\"/>";
    for (int i = 0; i < 20000; ++i) deep += "<g>";
    for (int i = 0; i < 20000; ++i) deep += "</g>";
    deep += "</L>";
    struct Case {
        std::string text;
        std::string message;
        size_t languages;
    };
    // The rows are an empty file, one that is cut off, one with a wrong closing tag and one nested
    // too deep. The first three yield no language, the last keeps its one.
    const Case cases[] = {
        {"", "Localization Localization: cannot read the text table: XML parse error: ", 0},
        {"<Localization en=\"lang\"><k k=\"On\" en=\".\"", "at offset ", 0},
        {"<Localization en=\"lang\"><k k=\"On\" en=\".\"/></Localizatio>", "at offset", 0},
        {deep, "Localization Localization: groups nest deeper than 100 levels", 1},
    };
    const std::string savedContent = eng::App::ContentDir();
    for (const Case& c : cases) {
        eng::test::TempDir dir("quorvane-loc-test");
        std::filesystem::create_directories(dir.path() / "text");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a world reads it.
        std::ofstream(dir.path() / "text" / "Localization.xml", std::ios::binary) << c.text;
        eng::App::SetContentDir(dir.str());
        // Capturing must start before the world is built, because that is when the table is read.
        eng::LogCapture log;
        {
            SettingsWorld w;
            auto& m = *RQ_Drovanmere_LocalizationManager::me;
            EXPECT_EQ(m.langArr.size(), c.languages) << c.message;
            if (c.languages) {
                EXPECT_EQ(m.KeyToString("Top"), "top");
            }
            EXPECT_EQ(m.KeyToString("On"), "On");
            // Steps on so that a report repeated each frame would raise the count below.
            w.tw.Step(3);
        }
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.message)) << c.message;
        int reports = 0;
        // Adds 1 for each entry that starts with this prefix.
        for (const eng::LogEntry& e : log.Entries()) reports += e.text.find("Localization Localization") == 0;
        EXPECT_EQ(reports, 1) << c.message;
        eng::App::SetContentDir(savedContent);
    }
}

}  // namespace
