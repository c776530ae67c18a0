/*
 * Drives one OpenAL Soft device and context: AL sources serve as voices, and voices with the same
 * clip share one buffer of its samples. Open has to succeed first; without a context the voice
 * calls return at once. The parameters sent and the loopback play states read are remembered per
 * voice, so repeated calls can skip the library. In loopback mode sound advances only in Render,
 * which also outdates the remembered play states. The define makes alext.h declare the extension
 * functions called directly here.
 */
#define AL_ALEXT_PROTOTYPES
#include "platform/audio/backend/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <bit>
#include <cstring>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace eng {

namespace {
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
// Compares bits, not values: a NaN equals itself and is not sent again each time, while 0 and -0
// count as different.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
}  // namespace

bool OpenAlBackend::Open(Kind kind, int sampleRate, std::string* error) {
    Close();
    kind_ = kind;
    rate_ = sampleRate;
    ALCdevice* dev = nullptr;
    std::vector<ALCint> attrs;
    if (kind == Kind::Loopback) {
        dev = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!dev) {
            if (error) *error = "no loopback device";
            return false;
        }
        if (!alcIsRenderFormatSupportedSOFT(dev, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(dev);
            if (error) *error = "the loopback device cannot render stereo float samples";
            return false;
        }
        // A loopback context must be told its sample format and rate, since no sound card sets
        // them. The list is made of pairs and ended by a 0.
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                 ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    } else {
        dev = alcOpenDevice(nullptr);
        if (!dev) {
            if (error) *error = "no sound device";
            return false;
        }
        attrs = {ALC_HRTF_SOFT, ALC_FALSE, 0};
    }
    ALCcontext* ctx = alcCreateContext(dev, attrs.data());
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        if (error) *error = "cannot make an audio context";
        return false;
    }
    if (kind == Kind::Device) {
        ALCint freq = 0;
        // No rate was asked of the sound card, so rate_ takes the one it really runs at; a
        // loopback device keeps sampleRate.
        alcGetIntegerv(dev, ALC_FREQUENCY, 1, &freq);
        if (freq > 0) rate_ = freq;
    }
    device_ = dev;
    context_ = ctx;
    // Every voice is placed relative to the listener, which stays at OpenAL's origin.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    alDopplerFactor(0);
    alListener3f(AL_POSITION, 0, 0, 0);
    ALfloat ori[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, ori);
    // A new context starts with its own gain, so the first SetListenerGain must go through even if
    // the value equals the one kept from before.
    listenerGainSent_ = false;
    canDefer_ = alIsExtensionPresent("AL_SOFT_deferred_updates") == AL_TRUE;
    return true;
}

void OpenAlBackend::Close() {
    if (!context_) return;
    EndUpdates();
    sent_.clear();
    known_.clear();
    for (auto& [p, b] : buffers_) alDeleteBuffers(1, &b.id);
    buffers_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
    alcCloseDevice(Dev(device_));
    context_ = nullptr;
    device_ = nullptr;
}

uint32_t OpenAlBackend::CreateVoice() {
    if (!context_) return 0;
    // Clears an older error, so the check below tells only about alGenSources.
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    // The library may hand out a number used before; with its old entry left, SetVoiceParams would
    // skip values the new source never got.
    sent_.erase(s);
    known_.erase(s);
    return s;
}

void OpenAlBackend::DeleteVoice(uint32_t v) {
    if (!context_ || !v) return;
    ALuint s = v;
    sent_.erase(v);
    known_.erase(v);
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
}

bool OpenAlBackend::SetVoiceClip(uint32_t v, const std::shared_ptr<const AudioClip>& clip) {
    if (!context_ || !v) return false;
    known_.erase(v);
    alSourceStop(v);
    alSourcei(v, AL_BUFFER, 0);
    if (!clip || clip->samples() == 0) return false;
    Buffer& b = buffers_[clip.get()];
    if (b.id && b.clip.lock() != clip) {
        // An earlier clip at the same address is gone: its buffer goes with it.
        alDeleteBuffers(1, &b.id);
        b.id = 0;
    }
    if (!b.id) {
        alGetError();
        alGenBuffers(1, &b.id);
        const auto& d = clip->data();
        alBufferData(b.id, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, d.data(),
                     ALsizei(d.size() * sizeof(int16_t)), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b.id);
            buffers_.erase(clip.get());
            return false;
        }
        b.clip = clip;
    }
    alSourcei(v, AL_BUFFER, ALint(b.id));
    return true;
}

void OpenAlBackend::SetVoiceParams(uint32_t v, const VoiceParams& p) {
    if (!context_ || !v) return;
    VoiceParams want = p;
    // Kept above the reference distance of 1 set in CreateVoice, since the linear model divides by
    // the difference: 0.5 becomes 1.001. With 500, a voice 250.5 away is heard at half gain.
    want.maxDistance = p.maxDistance > 1.001f ? p.maxDistance : 1.001f;
    // Engine axes are left-handed (z forward); OpenAL's listener looks down -z.
    want.position.z = -p.position.z;
    // try_emplace leaves an existing entry alone, so last holds the former values. For a new voice
    // it already equals want, and fresh forces everything out.
    auto [it, fresh] = sent_.try_emplace(v, want);
    VoiceParams& last = it->second;
    // A value the library refused is still what it was last asked: asking again changes nothing.
    if (fresh || !Same(last.gain, want.gain)) alSourcef(v, AL_GAIN, want.gain);
    if (fresh || !Same(last.pitch, want.pitch)) alSourcef(v, AL_PITCH, want.pitch);
    if (fresh || last.loop != want.loop) alSourcei(v, AL_LOOPING, want.loop ? AL_TRUE : AL_FALSE);
    if (fresh || !Same(last.maxDistance, want.maxDistance)) alSourcef(v, AL_MAX_DISTANCE, want.maxDistance);
    if (fresh || !Same(last.position.x, want.position.x) || !Same(last.position.y, want.position.y) ||
        !Same(last.position.z, want.position.z))
        alSource3f(v, AL_POSITION, want.position.x, want.position.y, want.position.z);
    last = want;
}

void OpenAlBackend::Play(uint32_t v) {
    if (!context_ || !v) return;
    // Starting, stopping or moving a source can change its play state, so the kept answer is
    // dropped.
    known_.erase(v);
    alSourcePlay(v);
}
void OpenAlBackend::Stop(uint32_t v) {
    if (!context_ || !v) return;
    known_.erase(v);
    alSourceStop(v);
}
void OpenAlBackend::Pause(uint32_t v) {
    if (!context_ || !v) return;
    known_.erase(v);
    alSourcePause(v);
}

bool OpenAlBackend::IsPlaying(uint32_t v) const {
    if (!context_ || !v) return false;
    // A sound card plays on its own time: ask each time.
    KnownState* k = nullptr;
    if (kind_ == Kind::Loopback) {
        k = &known_[v];
        // The stamp is renders_ + 1, so the 0 of a new entry never matches. An answer read before
        // the first Render is stamped 1; after that Render 2 is expected, and the source is asked
        // again.
        if (k->render == renders_ + 1) return k->playing;
    }
    ALint st = 0;
    alGetSourcei(v, AL_SOURCE_STATE, &st);
    if (k) *k = {renders_ + 1, st == AL_PLAYING};
    return st == AL_PLAYING;
}

bool OpenAlBackend::IsPaused(uint32_t v) const {
    if (!context_ || !v) return false;
    ALint st = 0;
    alGetSourcei(v, AL_SOURCE_STATE, &st);
    return st == AL_PAUSED;
}

float OpenAlBackend::Offset(uint32_t v) const {
    if (!context_ || !v) return 0;
    ALfloat t = 0;
    alGetSourcef(v, AL_SEC_OFFSET, &t);
    return t;
}

void OpenAlBackend::SetOffset(uint32_t v, float seconds) {
    if (!context_ || !v) return;
    known_.erase(v);
    alSourcef(v, AL_SEC_OFFSET, seconds);
}

void OpenAlBackend::SetListenerGain(float g) {
    if (!context_ || (listenerGainSent_ && Same(listenerGain_, g))) return;
    alListenerf(AL_GAIN, g);
    listenerGain_ = g;
    listenerGainSent_ = true;
}

void OpenAlBackend::BeginUpdates() {
    if (!context_ || !canDefer_ || deferring_) return;
    alDeferUpdatesSOFT();
    deferring_ = true;
}

void OpenAlBackend::EndUpdates() {
    if (!deferring_) return;
    deferring_ = false;
    if (context_) alProcessUpdatesSOFT();
}

void OpenAlBackend::Render(float* out, int frames) {
    if (!context_ || kind_ != Kind::Loopback || frames <= 0) return;
    // Changes still held back would miss these samples, so the batch is closed first.
    EndUpdates();
    alcRenderSamplesSOFT(Dev(device_), out, frames);
    // Outdates the kept play states all at once, as a voice may have run out during these samples.
    ++renders_;
}

}  // namespace eng
