/*
 * Holds the preset table and copies a level's row into the shared static settings, overwriting
 * options that were set individually.
 */
#include "platform/render/QualitySettings.h"

namespace eng {

namespace {
struct Preset {
    float lodBias;
    AnisotropicFiltering aniso;
    int skinWeights;
};
constexpr Preset kPresets[QualitySettings::kLevelCount] = {
    {0.3f, AnisotropicFiltering::Disable, 0},
    {1.0f, AnisotropicFiltering::Enable, 1},
    {1.5f, AnisotropicFiltering::Enable, 1},
    {2.0f, AnisotropicFiltering::ForceEnable, 1},
};
}  // namespace

const std::vector<std::string>& QualitySettings::Names() {
    static const std::vector<std::string> n = {"Fast", "Good", "Beautiful", "Fantastic"};
    return n;
}

void QualitySettings::SetQualityLevel(int level) {
    // With four levels, -1 becomes 0 and 9 becomes 3.
    level_ = level < 0 ? 0 : (level >= kLevelCount ? kLevelCount - 1 : level);
    // Counts every call, even one that picks the current level again.
    ++changes_;
    const Preset& p = kPresets[level_];
    lodBias_ = p.lodBias;
    aniso_ = p.aniso;
    skinWeights_ = p.skinWeights;
    mipLimit_ = 0;
}

// Unlike SetQualityLevel(1), this also returns the change counter to zero.
void QualitySettings::Reset() {
    level_ = 1;
    changes_ = 0;
    lodBias_ = kPresets[1].lodBias;
    aniso_ = kPresets[1].aniso;
    skinWeights_ = kPresets[1].skinWeights;
    mipLimit_ = 0;
}

}  // namespace eng
