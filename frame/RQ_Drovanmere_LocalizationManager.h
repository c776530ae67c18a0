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

            // Reads an element's entries and nested groups for one language.
            void Read(const eng::XmlNode& el, const std::string& lang);
            // This group's own map first, then the nested groups depth-first.
            const std::string* Find(std::string_view key) const;
        };
        std::string lang;
        Group root;
    };

    // The table of the run (set when a manager is constructed).
    static inline RQ_Drovanmere_LocalizationManager* me = nullptr;
    // Builds the run's table from the resource text and makes it me (the previous one goes).
    static RQ_Drovanmere_LocalizationManager* Create(std::string xmlText);

    explicit RQ_Drovanmere_LocalizationManager(std::string xmlText);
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
    static inline std::unique_ptr<RQ_Drovanmere_LocalizationManager> owned_;
};
