#pragma once
// The settings component of the main scene: builds the localization table and the settings tree
// at its creation, applies the frame-rate target and the mixer volumes before its first frame, and
// holds the mixer groups and a few global render and difficulty flags.
#include <memory>
#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_Settings : public eng::Component {
public:
    enum class HardLevel : int { Easy = 0, Normal = 1, Hard = 2 };

    // Editor data: the mixer groups (each group's volume parameter is named like the group) and the
    // text resource of the localization table.
    std::shared_ptr<eng::AudioMixerGroup> master;
    std::shared_ptr<eng::AudioMixerGroup> effects;
    std::shared_ptr<eng::AudioMixerGroup> music;
    std::string LocalizationXml;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("master", &RQ_Settings::master);
        f.Add("effects", &RQ_Settings::effects);
        f.Add("music", &RQ_Settings::music);
        f.Add("LocalizationXml", &RQ_Settings::LocalizationXml);
    }

    static inline eng::Ref<RQ_Settings> me;
    static inline bool isDefferedRendering = true;
    static inline bool isActualDefferedRendering = true;
    static inline HardLevel hardLevel = HardLevel::Normal;
    static inline bool isPrint = false;

    static constexpr int kTargetFrameRate = 60;

    // The players' views are rendered into textures that the UI camera shows.
    static bool isUseSecondCamera();
    // Damage factor of the difficulty: 0.3, 0.6, 1.0.
    static float curHardLevelMul();
    // System memory of 1..1099 MB; the first true answer logs "Low memory: " and the size.
    static bool isLowMemory();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
};

QV_ENUM_NAMES(RQ_Settings::HardLevel, "Easy", "Normal", "Hard")
