#pragma once
// Quality levels and the per-level render options. A level is a preset: choosing one sets the
// level-of-detail bias, anisotropic filtering, skin weights and texture limit to the level's own
// values; each option can then be changed on its own until the next level change.
//
// Levels 0..3: "Fast", "Good", "Beautiful", "Fantastic".
#include <string>
#include <vector>

namespace eng {

enum class AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 };

struct QualitySettings {
    static constexpr int kLevelCount = 4;
    static const std::vector<std::string>& Names();

    static int GetQualityLevel() { return level_; }
    // Clamped to the levels; applies the level's preset.
    static void SetQualityLevel(int level);
    // Level changes so far (the tests follow cascades of level changes with it).
    static int LevelChanges() { return changes_; }

    // Scales the distances at which detail fades (view distances of faded objects).
    static float lodBias() { return lodBias_; }
    static void SetLodBias(float b) { lodBias_ = b; }
    static AnisotropicFiltering anisotropicFiltering() { return aniso_; }
    static void SetAnisotropicFiltering(AnisotropicFiltering a) { aniso_ = a; }
    // Bones per vertex class of skinned meshes: 0 low (two bones), 1 normal (four bones).
    static int skinWeights() { return skinWeights_; }
    static void SetSkinWeights(int s) { skinWeights_ = s < 0 ? 0 : (s > 1 ? 1 : s); }
    // Mip levels dropped from every texture: 0 full size, 1 half size.
    static int globalTextureMipmapLimit() { return mipLimit_; }
    static void SetGlobalTextureMipmapLimit(int n) { mipLimit_ = n < 0 ? 0 : n; }

    // The start state (level 1); for a fresh run and for tests.
    static void Reset();

    // The engine's own preference holding the chosen monitor (zero-based).
    static constexpr const char* kMonitorPrefKey = "Screen.SelectMonitor";

private:
    static inline int level_ = 1;
    static inline int changes_ = 0;
    static inline float lodBias_ = 1;
    static inline AnisotropicFiltering aniso_ = AnisotropicFiltering::Enable;
    static inline int skinWeights_ = 1;
    static inline int mipLimit_ = 0;
};

}  // namespace eng
