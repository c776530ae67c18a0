#pragma once
// The game's mixer: groups "master", "effects" and "music" (the last two inside master). Every
// group has an exposed volume parameter named like the group, in dB (0 = unchanged, -80 = silent,
// at most +20). A source sent to a group is scaled by that group and by every group above it.
// Content names groups like assets ("effects"), so fields hold std::shared_ptr<AudioMixerGroup>.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioMixer;

class AudioMixerGroup {
public:
    AudioMixerGroup(AudioMixer* mixer, std::string name, AudioMixerGroup* parent)
        : mixer_(mixer), name_(std::move(name)), parent_(parent) {}
    const std::string& name() const { return name_; }
    AudioMixerGroup* parent() const { return parent_; }
    AudioMixer* audioMixer() const { return mixer_; }
    // The amplitude factor of this group and every group above it.
    float LinearGain() const;

private:
    friend class AudioMixer;
    AudioMixer* mixer_;
    std::string name_;
    AudioMixerGroup* parent_;
    float db_ = 0;
};

class AudioMixer {
public:
    static constexpr float kMinDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    // The one mixer of the game.
    static AudioMixer& Main();

    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name) const;
    const std::vector<std::shared_ptr<AudioMixerGroup>>& Groups() const { return groups_; }

    // Exposed parameters by name; false for an unknown name. Values are clamped to -80..+20 dB.
    bool SetFloat(std::string_view name, float db);
    bool GetFloat(std::string_view name, float& db) const;
    // Every parameter back to 0 dB.
    void ResetParameters();

    // dB to an amplitude factor; -80 dB and below is exactly 0.
    static float DbToLinear(float db);

private:
    AudioMixer();
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
};

}  // namespace eng
