/*
 * Holds a small tree of volume groups and turns their dB settings into amplitude factors. The
 * mixer owns the groups, and parent links are plain pointers into the same list. Parameters are
 * looked up by group name, and the asset loader returns these same shared groups.
 */
#include "platform/audio/AudioMixer.h"

#include <cmath>

#include "platform/core/Assets.h"

namespace eng {

float AudioMixerGroup::LinearGain() const {
    float g = 1;
    // Factors multiply up to the root: -20 dB inside a master at -20 dB gives 0.1 * 0.1 = 0.01.
    for (const AudioMixerGroup* p = this; p; p = p->parent_) g *= AudioMixer::DbToLinear(p->db_);
    return g;
}

AudioMixer::AudioMixer() {
    auto master = std::make_shared<AudioMixerGroup>(this, "master", nullptr);
    groups_.push_back(master);
    groups_.push_back(std::make_shared<AudioMixerGroup>(this, "effects", master.get()));
    groups_.push_back(std::make_shared<AudioMixerGroup>(this, "music", master.get()));
}

AudioMixer& AudioMixer::Main() {
    static AudioMixer m;
    return m;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->name_ == name) return g;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float db) {
    auto g = FindGroup(name);
    // NaN is refused here because it would pass both comparisons of the clamp below and be stored.
    if (!g || std::isnan(db)) return false;
    g->db_ = db < kMinDb ? kMinDb : (db > kMaxDb ? kMaxDb : db);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& db) const {
    auto g = FindGroup(name);
    if (!g) return false;
    db = g->db_;
    return true;
}

void AudioMixer::ResetParameters() {
    for (auto& g : groups_) g->db_ = 0;
}

float AudioMixer::DbToLinear(float db) {
    // The formula would give 0.0001 at -80 dB, so silence needs its own case.
    if (db <= kMinDb) return 0;
    return std::pow(10.0f, db / 20.0f);
}

namespace {
const bool kLoader [[maybe_unused]] = [] {
    Assets::RegisterLoader<AudioMixerGroup>([](std::string_view name, std::string* error) {
        auto g = AudioMixer::Main().FindGroup(name);
        if (!g && error) *error = "no mixer group of that name (master, effects, music)";
        return g;
    });
    return true;
}();
}  // namespace

}  // namespace eng
