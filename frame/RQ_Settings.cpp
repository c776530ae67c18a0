#include "frame/RQ_Settings.h"

#include "frame/RQ_Drovanmere_LocalizationManager.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Screen.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_SplitScreen.h"

bool RQ_Settings::isUseSecondCamera() {
    if (RQ_Game_VR::isVrNoVirtualScreen()) return false;
    if (RQ_Game_VR::isVirtualScreen()) return true;
    if (RQ_SplitScreen* s = RQ_SplitScreen::me.get(); s && s->count() > 1) return true;
    return RQ_SettingsValues::Render::Resolution::val < 100;
}

float RQ_Settings::curHardLevelMul() {
    switch (hardLevel) {
        case HardLevel::Easy: return 0.3f;
        case HardLevel::Hard: return 1.0f;
        default: return 0.6f;
    }
}

bool RQ_Settings::isLowMemory() {
    int mb = eng::App::SystemMemoryMB();
    bool low = mb >= 1 && mb <= 1099;
    if (low && !isPrint) {
        isPrint = true;
        eng::Log::Warning("Low memory: " + std::to_string(mb));
    }
    return low;
}

void RQ_Settings::OnCreate() {
    if (me.IsLive() && me.get() != this) {
        object()->world()->Destroy(object());
        return;
    }
    me = this;
    std::string table;
    const bool found = !LocalizationXml.empty() && eng::Content::Text(LocalizationXml, table);
    if (!LocalizationXml.empty() && !found) eng::Log::Error("Cant find localization text " + LocalizationXml);
    // A table that was found but does not read is reported by the manager (a missing one was just).
    RQ_Drovanmere_LocalizationManager::Create(table, found ? LocalizationXml : std::string());
    // The tree is made once per run; a later settings component (a scene loaded again) keeps it
    // and the values it holds.
    if (!RQ_SettingsValues::me) {
        RQ_SettingsValues* s = RQ_SettingsValues::Create();
        s->ToDef(false);
        s->Load();
    }
    RQ_Drovanmere_LocalizationManager::me->UpCurrent();
}

void RQ_Settings::OnStart() {
    if (me.get() != this) return;
    eng::Screen::SetTargetFrameRate(kTargetFrameRate);
    RQ_SettingsValues::Sound::UpListnerVolume();
}

void RQ_Settings::OnDestroy() {
    if (me.get() == this) me.Reset();
}

QV_COMPONENT(RQ_Settings);
