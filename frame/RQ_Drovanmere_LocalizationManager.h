#pragma once
// The localization string table: every language declared by the table's root (attributes whose
// value is "lang"), each with its own tree of key groups read from the same document.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/Xml.h"

class RQ_Drovanmere_LocalizationManager {
public:
    class Lang {
    public:
        class Group {
        public:
            struct KeyVal {
                std::string Key;
                std::string Value;
            };
            std::string name;
            std::map<std::string, std::string, std::less<>> KeyValue;
            std::vector<Group> childs;
            std::vector<KeyVal> KeyValArr;

            // Reads an element's entries and nested groups for one language; groups deeper
            // than the content nesting limit (eng::Content::kMaxDepth, the root at depth 1)
            // are left out.
            void Read(const eng::XmlNode& el, const std::string& lang, int depth = 1);
            // This group's own map first, then the nested groups depth-first.
            const std::string* Find(std::string_view key) const;
        };
        std::string lang;
        Group root;
    };

    // The table of the run (set when a manager is constructed).
    static inline RQ_Drovanmere_LocalizationManager* me = nullptr;
    // Builds the run's table from the resource text and makes it me (the previous one goes). With
    // a label (the resource's name) a text that does not read as a table is reported, once.
    static RQ_Drovanmere_LocalizationManager* Create(std::string xmlText, std::string label = "");

    explicit RQ_Drovanmere_LocalizationManager(std::string xmlText, std::string label = "");
    ~RQ_Drovanmere_LocalizationManager();
    RQ_Drovanmere_LocalizationManager(const RQ_Drovanmere_LocalizationManager&) = delete;
    RQ_Drovanmere_LocalizationManager& operator=(const RQ_Drovanmere_LocalizationManager&) = delete;

    std::vector<Lang> langArr;
    const Lang* curLang = nullptr;

    // Reads the table from the resource text.
    void Load();
    std::vector<std::string> GetLanguages() const;
    // The key's text in the current language; the key itself without a language or when no group
    // has it; empty when the key is there without a text in this language.
    std::string KeyToString(std::string_view key) const;
    // Selects the language named by the Language setting and relocalizes every text on a change.
    void UpCurrent();

private:
    std::string xml_;
    std::string label_;
    static inline std::unique_ptr<RQ_Drovanmere_LocalizationManager> owned_;
};
