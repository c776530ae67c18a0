/*
 * Holds the game's options as a tree of groups and text-valued entries, and pushes accepted
 * changes to the engine or game object they govern. RQ_Settings creates the tree, sets the
 * defaults and then loads the saved XML over them. Init prepares an entry's menu widget, and
 * SetValue turns a text into a state, often with a fixed fallback for unknown choices. Picking a
 * quality level also rewrites other render entries. Screen and quality switches finish later, when
 * the countdowns in Render::Update run out, so the root's Update must keep being called.
 */
#include "frame/RQ_SettingsValues.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "ai/RQ_RaceUI.h"
#include "frame/RQ_DistanceView.h"
#include "frame/RQ_Drovanmere_LocalizationManager.h"
#include "frame/RQ_Game_Enum.h"
#include "frame/RQ_Game_FPS.h"
#include "frame/RQ_Platform.h"
#include "frame/RQ_Settings.h"
#include "frame/RQ_WaterSettings.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/KeyCodes.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "players/RQ_SplitScreen.h"
#include "ui/RQ_MenuEsc.h"
#include "ui/RQ_MenuSettingText.h"

namespace {

bool IsIPhone() { return RQ_Platform::isOS(); }
// RQ_Platform answers false for both systems in the editor, so the editor takes the desktop
// branches below.
bool IsPhone() { return RQ_Platform::isAndroid() || RQ_Platform::isOS(); }

int IndexOf(const std::vector<std::string>& list, const std::string& text) {
    // The -1 for a missing text is what the setters test to choose their fallback entry.
    auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : int(it - list.begin());
}

// The values that offer choices need a choice-list widget.
RQ_MenuSettingText* ChoiceList(RQ_MenuButton* widget) {
    // dynamic_cast gives null for a null widget too, so a missing widget throws just like one of
    // the wrong type.
    auto* t = dynamic_cast<RQ_MenuSettingText*>(widget);
    if (!t) throw std::invalid_argument("the widget of a choice value must be a choice list");
    return t;
}

void ShowWidget(RQ_MenuButton* widget, bool on) {
    // Unlike ChoiceList, this accepts a null widget and does nothing.
    if (widget && widget->object()) widget->object()->SetActive(on);
}

void UpSplitScreen() {
    if (RQ_SplitScreen* s = RQ_SplitScreen::me.get()) s->UpResolution();
}

std::string KeyName(int code) {
    std::string_view n = eng::KeyCodes::Name(code);
    // A code the name table does not know takes the name of None.
    return n.empty() ? std::string(eng::KeyCodes::Name(eng::KeyCode::None)) : std::string(n);
}

}  // namespace

// ---- boolean texts ------------------------------------------------------------------------------

void RQ_BoolValue::SetValue(const std::string& text) {
    // Only the exact text "true" counts as true; "True" or "1" gives false. strValue is stored
    // before OnChanged runs, because the handlers read the new state through isTrue.
    bool b = text == "true";
    bool changed = b != isTrue();
    strValue = b ? "true" : "false";
    if (changed) OnChanged();
}

// ---- User ---------------------------------------------------------------------------------------

RQ_SettingsValues::User::User() : RQ_Values("User") {
    AttachValue(language);
    AttachValue(showGui);
    AttachValue(hardLevel);
    // A static shortcut to this tree's entry; the root's destructor clears it if it still points
    // there.
    curHardLevel = hardLevel.get();
}

const std::vector<std::string>& RQ_SettingsValues::User::Language::Types() {
    // The list is read once, and not before the localization manager exists; until then each call
    // tries again.
    if (!typesRead_ && RQ_Drovanmere_LocalizationManager::me) {
        typesRead_ = true;
        types_ = RQ_Drovanmere_LocalizationManager::me->GetLanguages();
    }
    return types_;
}

void RQ_SettingsValues::User::Language::SetValue(const std::string& text) {
    if (text == strValue) return;
    const auto& types = Types();
    std::string name = text;
    // With a known list, a language that is not in it becomes the first one. Without a list the
    // text cannot be checked and is kept as it stands.
    if (!types.empty() && IndexOf(types, name) < 0) name = types.front();
    strValue = name;
    if (RQ_Drovanmere_LocalizationManager::me) RQ_Drovanmere_LocalizationManager::me->UpCurrent();
}

void RQ_SettingsValues::User::Language::Init(RQ_MenuButton* widget) {
    ChoiceList(widget)->values = Types();
    // With a single language there is nothing to choose, so the widget is hidden.
    ShowWidget(widget, Types().size() > 1);
}

void RQ_SettingsValues::User::ShowGui::OnChanged() {
    for (const auto& r : RQ_InputControl::inputs) {
        RQ_InputControl* in = r.get();
        if (!in) continue;
        in->UpMiniMapVisible(isTrue());
        if (RQ_RaceUI* race = in->ui.race.get()) race->UpShowGui();
    }
}

void RQ_SettingsValues::User::ShowGui::Init(RQ_MenuButton* widget) { ShowWidget(widget, !IsPhone()); }

// Starts from the static level and not from a fixed text, so the entry and RQ_Settings::hardLevel
// agree from the beginning.
RQ_SettingsValues::User::HardLevel::HardLevel() : Value("HardLevel") { strValue = eng::EnumName(RQ_Settings::hardLevel); }

void RQ_SettingsValues::User::HardLevel::SetValue(const std::string& text) {
    if (text == strValue) return;
    RQ_Settings::hardLevel = RQ_Game_Enum::ToEnum(text, RQ_Settings::HardLevel::Normal);
    // The text is read back from the enum, so an unknown one is stored as "Normal" and not as it
    // came.
    strValue = eng::EnumName(RQ_Settings::hardLevel);
}

void RQ_SettingsValues::User::HardLevel::Init(RQ_MenuButton* widget) {
    ChoiceList(widget)->values = RQ_Game_Enum::GetStringValues<RQ_Settings::HardLevel>();
}

// ---- Render -------------------------------------------------------------------------------------

RQ_SettingsValues::Render::Render() : RQ_Values("Render") {
    AttachValue(fullScrean);
    AttachValue(activeDisplay);
    AttachValue(resolution);
    AttachValue(quality);
    AttachValue(vSync);
    AttachValue(textures);
    AttachValue(anisotropic);
    AttachValue(distanceView);
    AttachValue(animation);
    AttachValue(reflection);
    AttachValue(ssao);
    AttachValue(colorCorrection);
    AttachValue(deffered);
}

namespace {
RQ_SettingsValues::Render* RenderGroup() {
    // Null when no tree exists or it has no render group yet; the callers then keep their value
    // and skip the effect.
    return RQ_SettingsValues::me ? RQ_SettingsValues::me->render.get() : nullptr;
}
}  // namespace

void RQ_SettingsValues::Render::FullScrean::OnChanged() {
    // Until the first Update has set isInited, a change is only stored. That Update applies the
    // final state once, so setting defaults and loading do not switch the screen mode in between.
    if (Render* r = RenderGroup(); r && r->isInited) r->Apply(false);
}

void RQ_SettingsValues::Render::FullScrean::Init(RQ_MenuButton* widget) { ShowWidget(widget, !IsIPhone()); }

RQ_SettingsValues::Render::ActiveDisplay::ActiveDisplay() : Value("ActiveDisplay") {
    strValue = "1";
    // The preference counts displays from 0 and the entry from 1: a stored 2 gives "3". Numbers
    // outside 0 to 7 are ignored and leave "1".
    if (eng::Prefs::HasKey(eng::QualitySettings::kMonitorPrefKey)) {
        int i = eng::Prefs::GetInt(eng::QualitySettings::kMonitorPrefKey, 0);
        if (i >= 0 && i <= 7) strValue = std::to_string(i + 1);
    }
}

void RQ_SettingsValues::Render::ActiveDisplay::SetValue(const std::string& text) {
    if (text == strValue) return;
    strValue = text;
    // The true asks Apply to move to another display, not just to renew the window mode.
    if (Render* r = RenderGroup(); r && r->isInited) r->Apply(true);
}

void RQ_SettingsValues::Render::ActiveDisplay::Init(RQ_MenuButton* widget) {
    int n = int(eng::Screen::displays().size());
    std::vector<std::string> choices;
    for (int i = 1; i <= n; ++i) choices.push_back(std::to_string(i));
    ChoiceList(widget)->values = choices;
    ShowWidget(widget, n > 1);
}

int RQ_SettingsValues::Render::ActiveDisplay::DisplayIndex() const {
    // The stored number counts displays from 1; anything below (the smallest int included)
    // means the first display, anything beyond the last one the last.
    const int n = int(eng::Screen::displays().size());
    const int v = RQ_Zelqa_Help::ToIntFafe(strValue);
    // The inner max keeps the upper bound from falling below the lower one, which clamp does not
    // allow, when no display is reported. With two displays "5" gives 1; with none it gives 0.
    return std::clamp(v, 1, std::max(n, 1)) - 1;
}

RQ_SettingsValues::Render::Resolution::Resolution() : Value("Resolution") {
    // The size at creation is kept, so ToDef works from it even after the resolution has changed.
    defW = eng::Screen::width();
    defH = eng::Screen::height();
}

void RQ_SettingsValues::Render::Resolution::SetValue(const std::string& text) {
    // Above 100 % the players' render textures would outgrow the screen (a stored "1000" asks
    // for ten times the screen size), so the percent is held at 100.
    int v = std::min(RQ_Zelqa_Help::ToIntFafe(text), 100);
    if (v == val) return;
    val = v;
    UpSplitScreen();
}

void RQ_SettingsValues::Render::Resolution::ToDef() {
    if (!IsPhone()) {
        SetValue("72");
        return;
    }
    // On phones the percent brings the render width near the target: a screen 2400 wide with
    // target 1200 gives 50. A screen no wider than the target takes 72, which also keeps a zero
    // width out of the division.
    int target = IsIPhone() && !RQ_Settings::isLowMemory() ? 1400 : 1200;
    if (target < defW) SetValue(std::to_string(int(float(target) / float(defW) * 100.0f)));
    else SetValue("72");
}

// SetValue sets no lower limit, so the factor is held at 0.1 here: 72 gives 0.72, while 5 or a
// negative percent gives 0.1.
float RQ_SettingsValues::Render::Resolution::GetAlpha() { return std::max(val / 100.0f, 0.1f); }

void RQ_SettingsValues::Render::Quality::SetValue(const std::string& text) {
    int t = IndexOf(TypeStr, text);
    // The index is cast straight to Types, so TypeStr must list the names in the enum's order. An
    // unknown text means Good.
    Cascade(t < 0 ? Types::Good : Types(t), false);
}

// Forced, because a return to the defaults must reset the dependent entries even when the level
// already is the default.
void RQ_SettingsValues::Render::Quality::ToDef() { Cascade(IsIPhone() ? Types::Beautiful : Types::Good, true); }

void RQ_SettingsValues::Render::Quality::Init(RQ_MenuButton* widget) { ChoiceList(widget)->values = TypeStr; }

// Stores the level and lets eight other render entries follow it. An unchanged level does nothing,
// except the first time or when forced, so entries set one by one survive picking the same level
// again.
void RQ_SettingsValues::Render::Quality::Cascade(Types t, bool force) {
    if (t == type && !firstTime && !force) return;
    type = t;
    firstTime = false;
    Render* r = RenderGroup();
    // A Quality outside the current tree's render group only records its level; it must not touch
    // the engine or another tree's entries.
    if (!r || r->quality.get() != this) return;
    eng::QualitySettings::SetQualityLevel(1);
    // Level 1 is temporary: Render::Update counts 3, 2, 1, and on the third call SetQualityLevel
    // sets the chosen level.
    r->needSetBackRenderQuality = 3;
    r->vSync->UpQulity(t);
    r->textures->UpQulity(t);
    r->anisotropic->UpQulity(t);
    r->distanceView->UpQulity(t);
    r->animation->UpQulity(t);
    r->reflection->UpQulity(t);
    r->ssao->UpQulity(t);
    r->colorCorrection->UpQulity(t);
}

void RQ_SettingsValues::Render::Quality::SetQualityLevel() {
    eng::QualitySettings::SetQualityLevel(int(type));
    if (Render* r = RenderGroup(); r && r->quality.get() == this) {
        // These entries apply their own values after the level is set, so the individual choices
        // have the last word.
        r->textures->Apply();
        r->anisotropic->Apply();
        r->distanceView->Apply();
        r->animation->Apply();
    }
}

void RQ_SettingsValues::Render::VSync::Init(RQ_MenuButton* widget) { ShowWidget(widget, false); }

RQ_SettingsValues::Render::Textures::Textures() : Value("Textures") {
    strValue = RQ_Settings::isLowMemory() ? "Half Size" : "Full Size";
}

void RQ_SettingsValues::Render::Textures::SetValue(const std::string& text) {
    std::string t = IndexOf(sizes, text) < 0 ? "Full Size" : text;
    // Low memory overrides the request, a stored "Full Size" included, so the entry cannot be
    // raised on such a device.
    if (RQ_Settings::isLowMemory()) t = "Half Size";
    if (t == strValue) return;
    strValue = t;
    Apply();
}

void RQ_SettingsValues::Render::Textures::ToDef() {
    // Sets the text directly and applies it even if unchanged, whereas SetValue stops at an equal
    // text.
    strValue = RQ_Settings::isLowMemory() ? "Half Size" : "Full Size";
    Apply();
}

void RQ_SettingsValues::Render::Textures::Init(RQ_MenuButton* widget) {
    ChoiceList(widget)->values = sizes;
    ShowWidget(widget, IsIPhone() && !RQ_Settings::isLowMemory());
}

void RQ_SettingsValues::Render::Textures::UpQulity(Quality::Types) {
    // The level itself plays no part; the call only makes sure that a low-memory device stays at
    // half size.
    if (RQ_Settings::isLowMemory()) SetValue("Half Size");
}

void RQ_SettingsValues::Render::Textures::Apply() {
    // Only the iPhone drops mip levels; elsewhere the full textures stay.
    if (IsIPhone()) eng::QualitySettings::SetGlobalTextureMipmapLimit(std::max(0, IndexOf(sizes, strValue)));
}

void RQ_SettingsValues::Render::Anisotropic::SetValue(const std::string& text) {
    if (text == strValue) return;
    strValue = IndexOf(Types, text) < 0 ? "ByTexture" : text;
    Apply();
}

void RQ_SettingsValues::Render::Anisotropic::Init(RQ_MenuButton* widget) { ChoiceList(widget)->values = Types; }

void RQ_SettingsValues::Render::Anisotropic::UpQulity(Quality::Types t) {
    // Fast leaves the present mode as it is; Fantastic forces filtering on, and the other levels
    // use "ByTexture".
    if (t == Quality::Types::Fast) return;
    SetValue(t == Quality::Types::Fantastic ? "ForceOn" : "ByTexture");
}

void RQ_SettingsValues::Render::Anisotropic::Apply() {
    // The list position becomes the engine's enum value, so Types must keep the order of
    // eng::AnisotropicFiltering.
    eng::QualitySettings::SetAnisotropicFiltering(eng::AnisotropicFiltering(std::max(0, IndexOf(Types, strValue))));
}

void RQ_SettingsValues::Render::DistanceView::SetValue(const std::string& text) {
    int v = RQ_Zelqa_Help::ToIntFafe(text);
    if (v == val) return;
    val = v;
    Apply();
}

void RQ_SettingsValues::Render::DistanceView::Apply() {
    // The bias grows from 2 to 5 at 100 percent: 50 gives 2 + 3 * 0.5 = 3.5. Zero and negative
    // values give 2.
    float bias = val > 0 ? 2.0f + 3.0f * float(val) / 100.0f : 2.0f;
    // An unchanged bias ends here, which spares the search through the world and the update of
    // each RQ_DistanceView.
    if (std::fabs(bias - eng::QualitySettings::lodBias()) <= std::numeric_limits<float>::epsilon()) return;
    eng::QualitySettings::SetLodBias(bias);
    if (eng::World* w = eng::World::Current())
        for (RQ_DistanceView* d : w->FindObjectsOfType<RQ_DistanceView>(true)) d->UpLoadBias();
}

void RQ_SettingsValues::Render::Animation::SetValue(const std::string& text) {
    if (text == strValue) return;
    strValue = IndexOf(Types, text) < 0 ? "Normal" : text;
    Apply();
}

void RQ_SettingsValues::Render::Animation::ToDef() {
    if (IsPhone()) SetValue("Low");
}

void RQ_SettingsValues::Render::Animation::Init(RQ_MenuButton* widget) { ChoiceList(widget)->values = Types; }

void RQ_SettingsValues::Render::Animation::Apply() {
    // The position in Types is the skin weight setting itself, so reordering the list changes what
    // the names do.
    eng::QualitySettings::SetSkinWeights(std::max(0, IndexOf(Types, strValue)));
}

void RQ_SettingsValues::Render::Reflection::Init(RQ_MenuButton* widget) { ShowWidget(widget, false); }

void RQ_SettingsValues::Render::Reflection::UpQulity(Quality::Types t) {
    // The widget is hidden, so the quality level steers this value: on for Beautiful and
    // Fantastic, off otherwise. The water is told only when it really changes.
    SetValue(t == Quality::Types::Beautiful || t == Quality::Types::Fantastic ? "true" : "false");
}

void RQ_SettingsValues::Render::Reflection::OnChanged() {
    if (RQ_WaterSettings* w = RQ_WaterSettings::me.get()) w->UpQuality();
}

RQ_SettingsValues::Render::SSAO::SSAO() : Value("SSAO") { strValue = IsPhone() ? "Off" : "Medium"; }

int RQ_SettingsValues::Render::SSAO::Position() const { return IndexOf(Types, strValue); }

void RQ_SettingsValues::Render::SSAO::SetValue(const std::string& text) {
    if (text == strValue) return;
    strValue = IndexOf(Types, text) < 0 ? "Medium" : text;
    UpSplitScreen();
}

void RQ_SettingsValues::Render::SSAO::Init(RQ_MenuButton* widget) { ChoiceList(widget)->values = Types; }

// Phones get "Off" at each level. Elsewhere the level's number picks the entry in Types, and
// levels above 3 share the one at position 3.
void RQ_SettingsValues::Render::SSAO::UpQulity(Quality::Types t) {
    if (IsPhone()) SetValue("Off");
    else SetValue(Types[std::min(int(t), 3)]);
}

void RQ_SettingsValues::Render::ColorCorrection::SetValue(const std::string& text) {
    int i = IndexOf(TypeStr, text);
    // As with Quality, the position in TypeStr is the enum value; an unknown text means High.
    Types t = i < 0 ? Types::High : Types(i);
    if (t == type) return;
    type = t;
    UpSplitScreen();
}

void RQ_SettingsValues::Render::ColorCorrection::ToDef() {
    if (IsPhone()) SetValue("Medium");
}

void RQ_SettingsValues::Render::ColorCorrection::Init(RQ_MenuButton* widget) { ChoiceList(widget)->values = TypeStr; }

void RQ_SettingsValues::Render::ColorCorrection::UpQulity(Quality::Types t) {
    SetValue(t == Quality::Types::Beautiful || t == Quality::Types::Fantastic ? "High" : "Medium");
}

// The state lives in RQ_Settings::isDefferedRendering and not in strValue, so getter and setter
// both go through that flag.
std::string RQ_SettingsValues::Render::DefferedRendering::GetValue() {
    return RQ_Settings::isDefferedRendering ? "true" : "false";
}

void RQ_SettingsValues::Render::DefferedRendering::SetValue(const std::string& text) {
    bool b = text == "true";
    if (b == RQ_Settings::isDefferedRendering) return;
    RQ_Settings::isDefferedRendering = b;
    UpSplitScreen();
}

void RQ_SettingsValues::Render::DefferedRendering::ToDef() {
    if (IsPhone()) RQ_Settings::isDefferedRendering = true;
}

void RQ_SettingsValues::Render::DefferedRendering::Init(RQ_MenuButton* widget) { ShowWidget(widget, !IsIPhone()); }

// Does the group's delayed work: the first apply, the second stage of a display change, a refresh
// after the screen size changed, and the return to the chosen quality level.
void RQ_SettingsValues::Render::Update() {
    if (!isInited) {
        isInited = true;
        Apply(false);
    }
    if (isNeedChangeScreenIndex > 0) {
        // The old count is tested, so from 8 the Apply(false) runs on the eighth call and the
        // counter rests at 0.
        int was = isNeedChangeScreenIndex--;
        if (was == 1) Apply(false);
    }
    int w = eng::Screen::width(), h = eng::Screen::height();
    // Compared with the last size seen, so changes made outside this group, such as a window
    // resized by hand, reach the views too.
    if (w != lastScreenW || h != lastScreenH) {
        lastScreenW = w;
        lastScreenH = h;
        UpSplitScreen();
    }
    // The same countdown for the quality: started at 3, it restores the level on the third call.
    int was = needSetBackRenderQuality--;
    if (was == 1) quality->SetQualityLevel();
}

void RQ_SettingsValues::Render::GetMaxResolution(int displayIndex, int& w, int& h) {
    auto displays = eng::Screen::displays();
    // An index outside the list leaves both sizes at 0.
    w = h = 0;
    if (displayIndex >= 0 && displayIndex < int(displays.size())) {
        w = displays[displayIndex].width;
        h = displays[displayIndex].height;
    }
}

void RQ_SettingsValues::Render::Apply(bool isChangedCurDisplay) {
    // Phones leave here before anything is saved or switched, so the rest handles desktop windows
    // only.
    if (IsPhone()) return;
    int i = activeDisplay->DisplayIndex();
    // Saved counting from 0, the form the ActiveDisplay constructor reads back: "2" is stored as
    // 1.
    eng::Prefs::SetInt(eng::QualitySettings::kMonitorPrefKey, i);
    int w, h;
    GetMaxResolution(i, w, h);
    // A display change takes two stages. This one moves to display i in full screen at half the
    // current size and starts the countdown; when it ends, Update calls back with false and the
    // mode is checked again. The zero test keeps a change made meanwhile from restarting the
    // countdown.
    if (isChangedCurDisplay && isNeedChangeScreenIndex == 0) {
        isNeedChangeScreenIndex = 8;
        // With the earlier full-screen state forgotten, a window on the new display opens at full
        // size and not at three quarters.
        fullScrean->wasInFullScreen = false;
        eng::QualitySettings::SetQualityLevel(0);
        eng::Log::Info(eng::Screen::fullScreen() ? "Is Full Screen" : "Is Not Full Screen");
        eng::Screen::SetDisplay(i);
        eng::Screen::SetResolution(eng::Screen::width() / 2, eng::Screen::height() / 2, true);
        return;
    }
    if (fullScrean->isTrue()) {
        fullScrean->wasInFullScreen = true;
        // Already in full screen, so there is nothing to switch and the quality level is left
        // alone.
        if (eng::Screen::fullScreen()) return;
        // Level 0 holds just for the switch; the countdown brings the chosen level back on the
        // third Update.
        eng::QualitySettings::SetQualityLevel(0);
        needSetBackRenderQuality = 3;
        eng::Screen::SetResolution(w, h, true);
    } else {
        if (!eng::Screen::fullScreen()) return;
        // Leaving full screen shrinks the window to three quarters: a 1920 x 1080 display gives
        // 1440 x 810. If wasInFullScreen is not set, the window takes the display's whole size.
        float f = fullScrean->wasInFullScreen ? 0.75f : 1.0f;
        eng::QualitySettings::SetQualityLevel(0);
        needSetBackRenderQuality = 3;
        eng::Screen::SetResolution(int(f * float(w)), int(f * float(h)), false);
    }
}

// ---- Sound --------------------------------------------------------------------------------------

RQ_SettingsValues::Sound::Sound() : RQ_Values("Sound") {
    AttachValue(enabled);
    AttachValue(total, "Sound_Total");
    AttachValue(effects, "Sound_Effects");
    AttachValue(music, "Sound_Music");
}

void RQ_SettingsValues::Sound::Sound_Slider::SetValue(const std::string& text) {
    // The menu slider keeps 0..100, but a stored text does not pass through it: above 100 the
    // gain would be boosted and below 0 the volume curve gives no number, so the percent is held
    // in range.
    int v = std::clamp(RQ_Zelqa_Help::ToIntFafe(text), 0, 100);
    if (v == val) return;
    val = v;
    UpListnerVolume();
}

// Turns a volume from 0 to 1 into decibels: 1 gives 0 dB, 0 gives -80 dB, and 0.5 gives about
// -10.4 dB, since 0.5 to the power 0.2 is about 0.87.
float RQ_SettingsValues::Sound::Db(float v) { return (1.0f - std::pow(v, 0.2f)) * -80.0f; }

void RQ_SettingsValues::Sound::UpListnerVolume() {
    RQ_Settings* s = RQ_Settings::me.get();
    // Without the settings component, the tree or the master group there is nothing to write to;
    // RQ_Settings::OnStart calls this method once they have been set up.
    if (!s || !me || !s->master) return;
    Sound* g = me->sound.get();
    eng::AudioMixer* mixer = s->master->audioMixer();
    if (!mixer) return;
    bool menuOpen = RQ_MenuEsc::me.IsLive();
    // Switching sound off acts on the master group alone; the effects and music percents are kept.
    float vMaster = g->enabled->isTrue() ? g->total->val / 100.0f : 0.0f;
    mixer->SetFloat(s->master->name(), Db(vMaster));
    // While the menu exists, effects and music go to -80 dB and the master level stays. Either
    // group may be unset and is then skipped.
    if (s->effects) mixer->SetFloat(s->effects->name(), Db(menuOpen ? 0.0f : g->effects->val / 100.0f));
    if (s->music) mixer->SetFloat(s->music->name(), Db(menuOpen ? 0.0f : g->music->val / 100.0f));
}

// ---- Keyboard -----------------------------------------------------------------------------------

RQ_SettingsValues::Keyboard::Keyboard() : RQ_Values("Keyboard") {
    // One entry per action, made by counting through the enum, so its values must run from 0 to
    // Count without gaps.
    for (int i = 0; i < int(RQ_InputControl::But::Count); ++i) {
        buttons.push_back(std::make_unique<But>(RQ_InputControl::But(i)));
        buttons.back()->setParent(this);
    }
}

// The action's name serves as the entry's name, and the default key is in place before anything is
// loaded.
RQ_SettingsValues::Keyboard::But::But(RQ_InputControl::But a)
    : Value(eng::EnumName(a)), action(a), curKeyCode(RQ_InputControl::DefKey(a)) {}

std::string RQ_SettingsValues::Keyboard::But::GetValue() { return KeyName(curKeyCode); }

void RQ_SettingsValues::Keyboard::But::SetValue(const std::string& text) {
    int key = eng::KeyCode::None;
    if (!eng::KeyCodes::Parse(text, key)) key = eng::KeyCode::None;
    // None is refused, so an unreadable text leaves the present key in place. The other entries
    // are not looked at: two actions may share a key.
    if (key == eng::KeyCode::None || key == curKeyCode) return;
    curKeyCode = key;
    for (const auto& r : RQ_InputControl::inputs)
        if (RQ_InputControl* in = r.get()) in->SetButKeyCode(action, key);
}

void RQ_SettingsValues::Keyboard::But::ToDef() { SetValue(KeyName(RQ_InputControl::DefKey(action))); }

int RQ_SettingsValues::Keyboard::GetCode(RQ_InputControl::But action) const {
    for (const auto& b : buttons)
        if (b->action == action) return b->curKeyCode;
    // Reached for an action without an entry, such as Count.
    return eng::KeyCode::None;
}

// ---- JoyStickS ----------------------------------------------------------------------------------

RQ_SettingsValues::JoyStickS::JoyStickS() : RQ_Values("JoyStickS") {
    for (int i = 0; i < int(RQ_InputControl::But::Count); ++i) {
        buttons.push_back(std::make_unique<But>(RQ_InputControl::But(i)));
        buttons.back()->setParent(this);
    }
}

RQ_SettingsValues::JoyStickS::But::But(RQ_InputControl::But a) : Value(eng::EnumName(a)), action(a) {
    // Set directly and not through SetValue, so building the tree does not remap the pads.
    strValue = eng::EnumName(RQ_InputControl::DefJoy(a));
}

void RQ_SettingsValues::JoyStickS::But::SetValue(const std::string& text) {
    // "Count" ends the name table; it names no button.
    RQ_JoyStick::But b = RQ_Game_Enum::ToEnum(text, RQ_JoyStick::But::Unknown);
    // Checked before strValue changes, so a bad name leaves both the entry and the pads as they
    // were.
    if (b == RQ_JoyStick::But::Unknown || b == RQ_JoyStick::But::Count || text == strValue) return;
    strValue = text;
    for (const auto& pad : RQ_JoyStick::instances)
        if (pad) pad->MapButton(int(action), b);
}

void RQ_SettingsValues::JoyStickS::But::ToDef() { SetValue(eng::EnumName(RQ_InputControl::DefJoy(action))); }

int RQ_SettingsValues::JoyStickS::But::GetKeyCode() const {
    int key = eng::KeyCode::None;
    // Looks the button's name up among the key names; a button without a key of that name gives
    // None.
    return eng::KeyCodes::Parse(strValue, key) ? key : eng::KeyCode::None;
}

void RQ_SettingsValues::JoyStickS::Save(const eng::XmlNode& el) {
    RQ_Zelqa_Help::SetInt(el, "version", curVersion);
    RQ_Values::Save(el);
}

void RQ_SettingsValues::JoyStickS::Load(const eng::XmlNode& el) {
    // A mapping saved under another version, or under none (read as 0), is ignored as a whole and
    // the buttons keep what they have. Raising curVersion therefore drops the stored mappings.
    if (RQ_Zelqa_Help::GetInt(el, "version", 0) != curVersion) return;
    RQ_Values::Load(el);
}

RQ_JoyStick::But RQ_SettingsValues::JoyStickS::GetJoyBut(RQ_InputControl::But action) const {
    for (const auto& b : buttons)
        if (b->action == action) {
            const RQ_JoyStick::But j = RQ_Game_Enum::ToEnum(b->strValue, RQ_JoyStick::But::Unknown);
            return j == RQ_JoyStick::But::Count ? RQ_JoyStick::But::Unknown : j;
        }
    return RQ_JoyStick::But::Unknown;
}

// ---- Touches, VR, DEV ---------------------------------------------------------------------------

RQ_SettingsValues::Touches::Touches() : RQ_Values("Touches") { AttachValue(invMouseY); }

RQ_SettingsValues::VR::VR() : RQ_Values("VR") { AttachValue(DeviceView); }

void RQ_SettingsValues::VR::VR_ShowDeviceView::SetValue(const std::string& text) {
    // Passed on without comparing, so a repeated value is sent to eng::Vr again.
    lastValue = text == "true";
    eng::Vr::SetMirrorView(lastValue);
}

RQ_SettingsValues::DEV::DEV() : RQ_Values("DEV") { AttachValue(showFps); }

// Nothing is stored here: the visibility in RQ_Game_FPS is the value itself.
std::string RQ_SettingsValues::DEV::ShowFPS::GetValue() { return RQ_Game_FPS::isVisible() ? "true" : "false"; }

void RQ_SettingsValues::DEV::ShowFPS::SetValue(const std::string& text) { RQ_Game_FPS::SetVisible(text == "true"); }

// ---- the root -----------------------------------------------------------------------------------

RQ_SettingsValues* RQ_SettingsValues::Create() {
    auto t = std::make_unique<RQ_SettingsValues>();
    owned_ = std::move(t);  // a previous tree goes; me already points at the new one
    return me;
}

void RQ_SettingsValues::Discard() {
    owned_.reset();
    me = nullptr;
}

RQ_SettingsValues::RQ_SettingsValues() : RQ_Values("Settings") {
    // Set before the groups are attached, so code that runs meanwhile already finds this tree
    // through me.
    me = this;
    AttachGroup(user);
    AttachGroup(render);
    AttachGroup(sound);
    AttachGroup(keyboard);
    AttachGroup(joystick);
    AttachGroup(touches);
    AttachGroup(vr);
    AttachGroup(dev);
}

RQ_SettingsValues::~RQ_SettingsValues() {
    // Both pointers are cleared only if they still mean this tree. When Create replaces a tree,
    // the new one has already taken them over, and the old destructor must not wipe them.
    if (me == this) me = nullptr;
    if (User::curHardLevel == (user ? user->hardLevel.get() : nullptr)) User::curHardLevel = nullptr;
}

void RQ_SettingsValues::Save() {
    eng::XmlDoc doc;
    eng::XmlNode root = RQ_Zelqa_Help::Add(doc, kPrefKey);
    // NowSave brackets the walk: on before the values are written, off before the document becomes
    // text.
    RQ_Zelqa_Help::NowSave(root, true);
    Save(root);
    RQ_Zelqa_Help::NowSave(root, false);
    SetDataString(doc.OuterXml());
}

void RQ_SettingsValues::Load() {
    std::string text = GetDataString();
    // Nothing saved yet, so the values set before the call, normally the defaults, stay.
    if (text.empty()) return;
    std::string parseError;
    eng::XmlDoc doc = eng::XmlDoc::Parse(text, &parseError);
    if (!doc.IsValid()) {
        // A save that does not read is reported, never silently dropped; the defaults stay.
        eng::Log::Error(std::string("Fail to Load xml ") + parseError + " (key \"" + kPrefKey + "\")");
        return;
    }
    // An exception while the values are read is logged and goes no further, so a bad entry does
    // not stop the start; nothing set before it is rolled back.
    try {
        RQ_Zelqa_Help::NowSave(doc, false);
        Load(doc.Root());
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("Fail to Load xml ") + e.what() + " (key \"" + kPrefKey + "\")");
    }
}

void RQ_SettingsValues::Update() {
    // The render countdowns advance by one per call, so their delays are measured in calls of this
    // method and not in seconds.
    render->Update();
    RQ_JoyStick::CaptureAll();
}

std::string RQ_SettingsValues::GetDataString() { return eng::Prefs::GetString(kPrefKey, ""); }

void RQ_SettingsValues::SetDataString(const std::string& text) { eng::Prefs::SetString(kPrefKey, text); }
