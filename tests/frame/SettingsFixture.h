/*
 * Builds an engine world whose settings component has just loaded, so a test can start from a
 * chosen saved text and inspect the settings tree at once. Much of the settings state sits in
 * statics that outlive a world, so the constructor first puts those back, then stores the
 * preference, and loads the scene last. The accessors go through the static tree pointer and hold
 * only while that tree exists.
 */
#pragma once
// A world with the settings component loaded from scene text over a given "Settings" preference.
#include <string>

#include "frame/RQ_Drovanmere_LocalizationManager.h"
#include "frame/RQ_Money.h"
#include "frame/RQ_Settings.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Content.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/QualitySettings.h"
#include "support/TestWorld.h"
#include "ui/RQ_MenuEsc.h"

namespace quorvane::test {

class SettingsWorld {
public:
    // saved: the "Settings" text to start from (none when empty).
    explicit SettingsWorld(const std::string& saved = "", bool withTable = true) {
        eng::QualitySettings::Reset();
        RQ_Settings::hardLevel = RQ_Settings::HardLevel::Normal;
        RQ_Settings::isDefferedRendering = true;
        RQ_SettingsValues::Render::Resolution::val = 72;
        RQ_SettingsValues::Touches::InvMouseY::isInvert = false;
        RQ_Money::isInit = false;
        RQ_SettingsValues::Discard();  // each world is a run of its own
        eng::AudioMixer::Main().ResetParameters();
        // Has to come before the scene loads, which is when the text is read; an empty text leaves
        // the key absent.
        if (!saved.empty()) eng::Prefs::SetString("Settings", saved);
        std::string table = withTable ? " LocalizationXml=\"Localization\"" : "";
        eng::Content::LoadSceneText(tw.world(),
                                    "<scene><object name=\"Settings\"><RQ_Settings master=\"master\" "
                                    "effects=\"effects\" music=\"music\"" + table + "/></object></scene>",
                                    "settings test");
    }
    ~SettingsWorld() { RQ_MenuEsc::me.Reset(); }

    RQ_SettingsValues& s() { return *RQ_SettingsValues::me; }
    RQ_SettingsValues::Render& render() { return *RQ_SettingsValues::me->render; }
    static float Db(const char* param) {
        // Stays 1234 if GetFloat writes nothing, far from any volume a test expects.
        float db = 1234;
        eng::AudioMixer::Main().GetFloat(param, db);
        return db;
    }

    eng::test::TestWorld tw;
};

}  // namespace quorvane::test
