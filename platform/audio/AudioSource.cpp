/*
 * Keeps each sound source's play state and position and passes changes on to the current audio
 * module, which sounds them through a voice. Without a module, or while no voice holds the clip,
 * state_ and time_ answer alone. Sources enter a shared list when built and leave it when
 * destroyed.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioModule.h"
#include "platform/core/Log.h"

namespace eng {

namespace {
std::vector<AudioSource*>& Registry() {
    static std::vector<AudioSource*> v;
    return v;
}
}  // namespace

AudioSource::AudioSource() { Registry().push_back(this); }

AudioSource::~AudioSource() {
    if (AudioModule* m = AudioModule::Current()) m->ReleaseVoice(this);
    auto& v = Registry();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

void AudioSource::Play() {
    if (!clip) return;
    if (!IsActiveAndEnabled()) {
        Log::WarningOnce("Audio: a source cannot play while its object is inactive or it is disabled");
        return;
    }
    if (state_ == State::Paused) {
        UnPause();
        return;
    }
    // Read before state_ changes: after SetTime(2) on a stopped source this is 2, while a second
    // Play on a playing one gives 0.
    float start = state_ == State::Stopped ? time_ : 0;
    state_ = State::Playing;
    time_ = start;
    if (AudioModule* m = AudioModule::Current()) m->PlayVoice(this, start);
}

void AudioSource::Stop() {
    state_ = State::Stopped;
    time_ = 0;
    if (AudioModule* m = AudioModule::Current()) m->StopVoice(this);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    time_ = time();
    state_ = State::Paused;
    if (AudioModule* m = AudioModule::Current()) m->PauseVoice(this);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    if (AudioModule* m = AudioModule::Current()) m->ResumeVoice(this);
}

bool AudioSource::isPlaying() const {
    if (state_ != State::Playing) return false;
    // Without a voice holding the clip the source keeps its own state.
    AudioModule* m = AudioModule::Current();
    // Playing is only what was asked for; once a voice holds the clip, the voice tells whether it
    // still sounds.
    return !(m && m->VoiceHoldsClip(this)) || m->VoicePlaying(this);
}

float AudioSource::time() const {
    AudioModule* m = AudioModule::Current();
    if (state_ != State::Stopped && m && m->VoiceHoldsClip(this)) return m->VoiceOffset(this);
    return time_;
}

void AudioSource::SetTime(float seconds) {
    float len = clip ? clip->length() : 0;
    time_ = Clamp(seconds, 0.0f, len);
    // A stopped source only stores the position for the next Play. With a 3 s clip SetTime(5)
    // stores 3, and without a clip 0.
    if (AudioModule* m = AudioModule::Current(); m && state_ != State::Stopped) m->SetVoiceOffset(this, time_);
}

QV_COMPONENT(AudioSource);

}  // namespace eng
