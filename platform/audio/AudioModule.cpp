/*
 * Drives the sound output from the engine loop and ties each playing source to a backend voice.
 * Late update picks the listener, settles every source's play state, then pushes parameters to the
 * voices in one batch. End of frame renders a loopback output by the time that passed. A source
 * without a voice has its play position advanced here instead, so game logic that waits on a sound
 * still works without output.
 */
#include "platform/audio/AudioModule.h"

#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/backend/OpenAlBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace eng {

AudioModule::AudioModule(const EngineConfig& config)
    : AudioModule(config, config.headless ? Output::Loopback : Output::Device) {}

AudioModule::AudioModule(const EngineConfig&, Output output) : backend_(std::make_unique<OpenAlBackend>()) {
    current_ = this;
    Open(output);
    On(FramePhase::LateUpdate, [this] { UpdateSources(); });
    On(FramePhase::EndOfFrame, [this] { RenderLoopback(); });
}

AudioModule::~AudioModule() {
    // Voices go back while the backend is still open, and sources are left with no stale voice
    // ids.
    for (AudioSource* s : AudioSource::All()) ReleaseVoice(s);
    backend_->Close();
    // A module made later may have taken over as current, so only its own pointer is cleared.
    if (current_ == this) current_ = nullptr;
}

void AudioModule::Open(Output wanted) {
    std::string err;
    if (wanted == Output::Device) {
        if (backend_->Open(OpenAlBackend::Kind::Device, kLoopbackRate, &err)) {
            output_ = Output::Device;
            return;
        }
        Log::WarningOnce("Audio: " + err + "; the game runs silent");
        // Falls into the loopback attempt below, which in turn falls through to no output at all.
        wanted = Output::Loopback;
    }
    if (wanted == Output::Loopback) {
        if (backend_->Open(OpenAlBackend::Kind::Loopback, kLoopbackRate, &err)) {
            output_ = Output::Loopback;
            return;
        }
        Log::WarningOnce("Audio: " + err + "; sounds only keep their time");
    }
    output_ = Output::None;
}

int AudioModule::SampleRate() const { return backend_->IsOpen() ? backend_->sampleRate() : kLoopbackRate; }

void AudioModule::StartCapture() {
    captured_.clear();
    capturing_ = true;
}

void AudioModule::PlayVoice(AudioSource* s, float from) {
    if (!backend_->IsOpen()) return;
    if (!s->voice_) {
        s->voice_ = backend_->CreateVoice();
        // A fresh voice holds no clip, so this forces the clip to be set below.
        s->voiceClip_ = nullptr;
        if (!s->voice_) {
            Log::WarningOnce("Audio: out of voices; some sounds only keep their time");
            return;
        }
    }
    if (s->voiceClip_ != s->clip.get()) {
        // On failure voiceClip_ stays null, so VoiceHoldsClip reports false and the voice's offset
        // is not used as the play position.
        s->voiceClip_ = backend_->SetVoiceClip(s->voice_, s->clip) ? s->clip.get() : nullptr;
        if (!s->voiceClip_) return;
    } else {
        backend_->Stop(s->voice_);
    }
    // Parameters go in before Play, so the voice doesn't start with values left from earlier use.
    ApplyVoice(s);
    backend_->SetOffset(s->voice_, from);
    backend_->Play(s->voice_);
}

void AudioModule::StopVoice(AudioSource* s) {
    if (backend_->IsOpen() && s->voice_) backend_->Stop(s->voice_);
}

void AudioModule::PauseVoice(AudioSource* s) {
    if (backend_->IsOpen() && s->voice_) backend_->Pause(s->voice_);
}

void AudioModule::ResumeVoice(AudioSource* s) {
    if (backend_->IsOpen() && s->voice_) backend_->Play(s->voice_);
}

bool AudioModule::VoiceHoldsClip(const AudioSource* s) const {
    return backend_->IsOpen() && s->voice_ && s->voiceClip_;
}

bool AudioModule::VoicePlaying(const AudioSource* s) const { return VoiceHoldsClip(s) && backend_->IsPlaying(s->voice_); }

float AudioModule::VoiceOffset(const AudioSource* s) const { return VoiceHoldsClip(s) ? backend_->Offset(s->voice_) : 0; }

void AudioModule::SetVoiceOffset(AudioSource* s, float seconds) {
    if (VoiceHoldsClip(s)) backend_->SetOffset(s->voice_, seconds);
}

void AudioModule::ReleaseVoice(AudioSource* s) {
    if (s->voice_) backend_->DeleteVoice(s->voice_);
    // Cleared so that a second release does nothing and the next PlayVoice takes a new voice.
    s->voice_ = 0;
    s->voiceClip_ = nullptr;
}

void AudioModule::UpdateListener() {
    AudioListener* chosen = nullptr;
    int active = 0;
    for (AudioListener* l : AudioListener::All())
        if (l->IsActiveAndEnabled() && !l->object()->IsTemplate()) {
            if (!chosen) chosen = l;
            ++active;
        }
    if (active > 1) Log::WarningOnce("Audio: more than one listener is active; the first one is used");
    haveListener_ = chosen != nullptr;
    if (chosen) {
        listenerPos_ = chosen->transform()->position();
        listenerRot_ = chosen->transform()->rotation();
    }
    // With no listener the output is muted but voices keep running, so sounds are at the right
    // place when a listener returns.
    backend_->SetListenerGain(haveListener_ ? 1.0f : 0.0f);
}

void AudioModule::ApplyVoice(AudioSource* s) {
    if (!s->voice_) return;
    OpenAlBackend::VoiceParams p;
    // The cached pointer stays valid because the mixer's group list changes only in its
    // constructor.
    static const AudioMixerGroup* const master = AudioMixer::Main().FindGroup("master").get();
    float group = s->outputGroup ? s->outputGroup->LinearGain() : master->LinearGain();
    // Only the source's volume is limited to 1. The group factor may exceed it: a group at +20 dB
    // multiplies by 10.
    p.gain = Clamp01(s->volume) * group;
    p.pitch = Clamp(std::isnan(s->pitch) ? 1.0f : s->pitch, 0.01f, 10.0f);
    p.loop = s->loop;
    p.maxDistance = s->maxDistance;
    float blend = Clamp01(s->spatialBlend);
    if (blend > 0 && haveListener_) {
        // The offset is turned into the listener's own axes, so the backend sees the listener as
        // the fixed origin.
        Vec3 rel = Quat::Inverse(listenerRot_) * (s->transform()->position() - listenerPos_);
        // Blend pulls the source towards the listener: 10 units away at blend 0.5 is placed 5
        // units away.
        p.position = rel * blend;
    }
    backend_->SetVoiceParams(s->voice_, p);
}

void AudioModule::UpdateSources() {
    UpdateListener();
    // Unscaled, so slowing or pausing game time doesn't change how voiceless sounds progress.
    const float dt = Time::UnscaledDeltaTime();
    toApply_.clear();
    for (AudioSource* s : AudioSource::All()) {
        if (!s->IsActiveAndEnabled() || s->object()->IsTemplate()) continue;
        if (s->voice_) {
            if (s->voiceClip_ != s->clip.get()) {
                // A new clip stops the old one.
                if (s->state_ != AudioSource::State::Stopped) s->Stop();
            } else if (s->state_ == AudioSource::State::Playing && !backend_->IsPlaying(s->voice_)) {
                // The source still counts as playing but its voice has ceased, which is taken as
                // the clip's end.
                s->state_ = AudioSource::State::Stopped;
                s->time_ = 0;
            }
            // Voices are few (a few hundred): only playing and paused sources keep one.
            if (s->state_ == AudioSource::State::Stopped) ReleaseVoice(s);
            else toApply_.push_back(s);
        } else if (s->state_ == AudioSource::State::Playing) {
            // No voice: keep the play position moving as the sound would.
            float len = s->clip ? s->clip->length() : 0;
            s->time_ += dt * Clamp(s->pitch, 0.01f, 10.0f);
            if (len <= 0) {
                s->state_ = AudioSource::State::Stopped;
                s->time_ = 0;
            } else if (s->time_ >= len) {
                if (s->loop) {
                    // The remainder keeps the loop in phase even when a step passes several loops:
                    // 5.5 s in a 2 s clip becomes 1.5 s.
                    s->time_ = std::fmod(s->time_, len);
                } else {
                    s->state_ = AudioSource::State::Stopped;
                    s->time_ = 0;
                }
            }
        }
    }
    // Each voice's changes reach the mix at once, after every play state above is settled.
    backend_->BeginUpdates();
    // Filled only in the loop above, so stopped sources, whose voices were released there, are not
    // touched.
    for (AudioSource* s : toApply_) ApplyVoice(s);
    backend_->EndUpdates();
}

void AudioModule::RenderLoopback() {
    if (output_ != Output::Loopback) return;
    // Fractions of a frame carry over so rounding never builds up: 0.0101 s at 44100 Hz is 445.41
    // frames, so 445 are rendered and 0.41 waits.
    pendingFrames_ += double(Time::UnscaledDeltaTime()) * backend_->sampleRate();
    int frames = int(pendingFrames_);
    if (frames <= 0) return;
    pendingFrames_ -= frames;
    if (capturing_) {
        size_t at = captured_.size();
        // Two floats per stereo frame. The write pointer is taken after the resize, which may move
        // the buffer.
        captured_.resize(at + size_t(frames) * 2);
        backend_->Render(captured_.data() + at, frames);
    } else {
        // Sound is rendered even when nobody captures it, and the result is overwritten next time.
        scratch_.resize(size_t(frames) * 2);
        backend_->Render(scratch_.data(), frames);
    }
}

QV_ENGINE_MODULE(AudioModule, [](const EngineConfig& c) { return std::make_unique<AudioModule>(c); });

}  // namespace eng
