/*
 * Keeps a localization key apart from the translation shown for it. SetText stores a new key and
 * shows it raw, then LocalizeIt replaces it, which it does only after OnStart has set isInit.
 */
#include "frame/RQ_Drovanmere_Localize.h"

#include "frame/RQ_Drovanmere_LocalizationManager.h"

eng::ui::Text* RQ_Drovanmere_Localize::ui() {
    if (!ui_) ui_ = object()->GetComponent<eng::ui::Text>();
    return ui_.get();
}

void RQ_Drovanmere_Localize::SetText(std::string_view key) {
    if (key != curText) {
        curText = std::string(key);
        if (eng::ui::Text* t = ui()) t->text = curText;
        needLocalize = true;
        LocalizeIt();
    } else if (needLocalize) {
        LocalizeIt();
    }
}

void RQ_Drovanmere_Localize::LocalizeIt() {
    if (!isInit) return;
    needLocalize = false;
    if (!RQ_Drovanmere_LocalizationManager::me) return;
    localizedText = RQ_Drovanmere_LocalizationManager::me->KeyToString(curText);
    if (eng::ui::Text* t = ui()) t->text = localizedText;
}

void RQ_Drovanmere_Localize::OnStart() {
    if (isInit) return;
    isInit = true;
    eng::ui::Text* t = ui();
    // needLocalize starts true, so a key already set before the start is still translated here.
    SetText(t ? t->text : curText);
}

QV_COMPONENT(RQ_Drovanmere_Localize);
