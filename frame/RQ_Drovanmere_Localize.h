#pragma once
// On an object with a UI text: the text typed into it (or set by code) is a localization key, and
// the shown text is the key's translation in the current language.
#include <string>
#include <string_view>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

class RQ_Drovanmere_Localize : public eng::Component {
public:
    std::string curText;  // the key
    bool isInit = false;
    bool needLocalize = true;
    std::string localizedText;  // the last translation shown

    const std::string& text() const { return curText; }
    // A new key shows itself at once and is translated (once started); the same key is translated
    // again only while a translation is pending.
    void SetText(std::string_view key);
    // The object's UI text, looked up on first use.
    eng::ui::Text* ui();
    void LocalizeIt();

    void OnStart() override;

private:
    eng::Ref<eng::ui::Text> ui_;
};
