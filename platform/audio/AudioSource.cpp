#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioModule.h"
#include "platform/audio/backend/OpenAlBackend.h"
#include "platform/core/Log.h"

namespace eng {

namespace {
std::vector<AudioSource*>& Registry() {
    static std::vector<AudioSource*> v;
    return v;
}
OpenAlBackend* Backend() {
    AudioModule* m = AudioModule::Current();
    OpenAlBackend* b = m ? m->backend() : nullptr;
    return b && b->IsOpen() ? b : nullptr;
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
    float start = state_ == State::Stopped ? time_ : 0;
    state_ = State::Playing;
    time_ = start;
    OpenAlBackend* b = Backend();
    if (!b) return;
    if (!voice_) {
        voice_ = b->CreateVoice();
        voiceClip_ = nullptr;
        if (!voice_) {
            Log::WarningOnce("Audio: out of voices; some sounds only keep their time");
            return;
        }
    }
    if (voiceClip_ != clip.get()) {
        voiceClip_ = b->SetVoiceClip(voice_, clip) ? clip.get() : nullptr;
        if (!voiceClip_) return;
    } else {
        b->Stop(voice_);
    }
    AudioModule::Current()->ApplyVoice(this);
    b->SetOffset(voice_, start);
    b->Play(voice_);
}

void AudioSource::Stop() {
    state_ = State::Stopped;
    time_ = 0;
    if (OpenAlBackend* b = Backend(); b && voice_) b->Stop(voice_);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    time_ = time();
    state_ = State::Paused;
    if (OpenAlBackend* b = Backend(); b && voice_) b->Pause(voice_);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    if (OpenAlBackend* b = Backend(); b && voice_) b->Play(voice_);
}

bool AudioSource::isPlaying() const {
    if (state_ != State::Playing) return false;
    OpenAlBackend* b = Backend();
    return !(b && voice_ && voiceClip_) || b->IsPlaying(voice_);
}

float AudioSource::time() const {
    OpenAlBackend* b = Backend();
    if (state_ != State::Stopped && b && voice_ && voiceClip_) return b->Offset(voice_);
    return time_;
}

void AudioSource::SetTime(float seconds) {
    float len = clip ? clip->length() : 0;
    time_ = Clamp(seconds, 0.0f, len);
    if (OpenAlBackend* b = Backend(); b && voice_ && voiceClip_ && state_ != State::Stopped)
        b->SetOffset(voice_, time_);
}

QV_COMPONENT(AudioSource);

}  // namespace eng
