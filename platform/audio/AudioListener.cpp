/*
 * Keeps the list of existing listeners in construction order, which removal preserves.
 */
#include "platform/audio/AudioListener.h"

#include <algorithm>

namespace eng {

namespace {
std::vector<AudioListener*>& Registry() {
    // Created on first use, so it exists before any listener registers, even during static
    // initialisation.
    static std::vector<AudioListener*> v;
    return v;
}
}  // namespace

AudioListener::AudioListener() { Registry().push_back(this); }
AudioListener::~AudioListener() {
    auto& v = Registry();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
const std::vector<AudioListener*>& AudioListener::All() { return Registry(); }

QV_COMPONENT(AudioListener);

}  // namespace eng
