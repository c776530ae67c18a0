/*
 * Parses the text table into one group tree per language and answers key lookups from the chosen
 * one. Construction runs Load and then UpCurrent, which matches the Language setting against the
 * loaded names and has the world's texts translate themselves again when the choice changed. Those
 * texts read back through me and KeyToString. An unreadable table, an unmatched first choice or an
 * unknown key ends in the key itself being shown.
 */
#include "frame/RQ_Drovanmere_LocalizationManager.h"

#include "frame/RQ_Drovanmere_Localize.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

using eng::XmlNode;

namespace {
// True when some element lies more than the content nesting limit below the root (walked
// without recursion).
bool TooDeep(const XmlNode& root) {
    // Depth counts as in Read, the root being 1, so this finds a group exactly when Read would
    // drop one.
    std::vector<std::pair<XmlNode, int>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        for (XmlNode c = n.FirstChild(); c; c = c.Next()) {
            if (c.Name() == "k") continue;
            if (depth >= eng::Content::kMaxDepth) return true;
            stack.push_back({c, depth + 1});
        }
    }
    return false;
}
}  // namespace

void RQ_Drovanmere_LocalizationManager::Lang::Group::Read(const XmlNode& el, const std::string& lang, int depth) {
    name = el.Name();
    for (XmlNode c = el.FirstChild(); c; c = c.Next()) {
        if (c.Name() == "k") {
            std::string key = c.Attr("k");
            std::string text = c.Attr(lang);
            // A text of "." stands for the key itself.
            if (text == ".") text = key;
            KeyValue[key] = text;
            // A repeated key keeps its last text in the map, while the array holds each entry in
            // document order.
            KeyValArr.push_back({key, text});
        } else if (depth < eng::Content::kMaxDepth) {
            childs.emplace_back();
            childs.back().Read(c, lang, depth + 1);
        }
    }
}

const std::string* RQ_Drovanmere_LocalizationManager::Lang::Group::Find(std::string_view key) const {
    auto it = KeyValue.find(key);
    // An empty text still counts as found, so the nested groups are not searched for another.
    if (it != KeyValue.end()) return &it->second;
    for (const Group& g : childs)
        if (const std::string* s = g.Find(key)) return s;
    return nullptr;
}

RQ_Drovanmere_LocalizationManager* RQ_Drovanmere_LocalizationManager::Create(std::string xmlText,
                                                                            std::string label) {
    auto m = std::make_unique<RQ_Drovanmere_LocalizationManager>(std::move(xmlText), std::move(label));
    owned_ = std::move(m);  // the old table (if any) goes; me already points at the new one
    return me;
}

RQ_Drovanmere_LocalizationManager::RQ_Drovanmere_LocalizationManager(std::string xmlText, std::string label)
    : xml_(std::move(xmlText)), label_(std::move(label)) {
    // Set before UpCurrent, since the texts it relocalizes fetch their translation through me.
    me = this;
    Load();
    UpCurrent();
}

RQ_Drovanmere_LocalizationManager::~RQ_Drovanmere_LocalizationManager() {
    // When Create replaces a table, the new one has already taken me, and the old one must not
    // clear it.
    if (me == this) me = nullptr;
}

void RQ_Drovanmere_LocalizationManager::Load() {
    langArr.clear();
    // curLang points into langArr, so it must not outlive the cleared list.
    curLang = nullptr;
    std::string err;
    eng::XmlDoc doc = eng::XmlDoc::Parse(xml_, &err);
    XmlNode root = doc.Root();
    if (!root) {
        // A table read from a resource that does not parse is reported; the game runs on keys.
        if (!label_.empty()) eng::Log::Error("Localization " + label_ + ": cannot read the text table: " + err);
        return;
    }
    if (!label_.empty() && TooDeep(root))
        eng::Log::Error("Localization " + label_ + ": groups nest deeper than " +
                        std::to_string(eng::Content::kMaxDepth) + " levels; the deeper ones are left out");
    for (const auto& [attr, value] : root.Attrs()) {
        if (value != "lang") continue;
        Lang l;
        l.lang = attr;
        l.root.Read(root, attr);
        langArr.push_back(std::move(l));
    }
    if (!label_.empty() && langArr.empty())
        eng::Log::Error("Localization " + label_ + ": the table declares no language (no root attribute \"lang\")");
}

std::vector<std::string> RQ_Drovanmere_LocalizationManager::GetLanguages() const {
    std::vector<std::string> v;
    for (const Lang& l : langArr) v.push_back(l.lang);
    return v;
}

std::string RQ_Drovanmere_LocalizationManager::KeyToString(std::string_view key) const {
    if (!curLang) return std::string(key);
    if (const std::string* s = curLang->root.Find(key)) return *s;
    return std::string(key);
}

void RQ_Drovanmere_LocalizationManager::UpCurrent() {
    // Without settings curLang stays as it is, null after Load, so KeyToString hands back keys.
    if (!RQ_SettingsValues::me) return;
    std::string name = RQ_SettingsValues::me->user->language->GetValue();
    const Lang* old = curLang;
    // A name the table lacks leaves the earlier choice, or none after a fresh Load.
    for (const Lang& l : langArr)
        if (l.lang == name) curLang = &l;
    if (curLang == old) return;
    if (eng::World* w = eng::World::Current())
        for (RQ_Drovanmere_Localize* t : w->FindObjectsOfType<RQ_Drovanmere_Localize>(true)) t->LocalizeIt();
}
