#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// OpenAL Soft side of the audio facility: a device (the sound card, or a loopback device that the
// engine renders itself: tests, headless runs and the silent fallback), one context, buffers per
// clip and voices (AL sources). Positions given here are relative to the listener in the engine's
// axes (x right, y up, z forward); the flip into OpenAL's axes happens here.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/Math.h"

namespace eng {

class AudioClip;

class OpenAlBackend {
public:
    enum class Kind { Device, Loopback };
    struct VoiceParams {
        float gain = 1;
        float pitch = 1;
        bool loop = false;
        Vec3 position;  // listener-relative
        float maxDistance = 500;
    };

    OpenAlBackend() = default;
    ~OpenAlBackend() { Close(); }
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    bool Open(Kind kind, int sampleRate, std::string* error);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }
    Kind kind() const { return kind_; }
    int sampleRate() const { return rate_; }

    // 0 when no more voices can be made.
    uint32_t CreateVoice();
    void DeleteVoice(uint32_t voice);
    // Stops the voice and gives it the clip's buffer (made on first use).
    bool SetVoiceClip(uint32_t voice, const std::shared_ptr<const AudioClip>& clip);
    // Sends only what differs, to the bit, from what the voice was last given.
    void SetVoiceParams(uint32_t voice, const VoiceParams& p);
    void Play(uint32_t voice);
    void Stop(uint32_t voice);
    void Pause(uint32_t voice);
    // A loopback voice changes its play state only when told to or while rendering: the answer is
    // kept until then.
    bool IsPlaying(uint32_t voice) const;
    bool IsPaused(uint32_t voice) const;
    float Offset(uint32_t voice) const;
    void SetOffset(uint32_t voice, float seconds);
    void SetListenerGain(float g);
    // Between these two, changes to the voices' parameters and the listener reach the mix together
    // (once per voice) at EndUpdates, not one by one.
    void BeginUpdates();
    void EndUpdates();

    // Loopback only: renders frames of interleaved stereo float samples.
    void Render(float* out, int frames);

private:
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        uint32_t id = 0;
    };
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    Kind kind_ = Kind::Device;
    int rate_ = 44100;
    std::map<const AudioClip*, Buffer> buffers_;
    // What each voice was last given (a voice without an entry has been given nothing yet).
    std::unordered_map<uint32_t, VoiceParams> sent_;
    float listenerGain_ = 1;
    bool listenerGainSent_ = false;
    // Loopback: the render a voice's kept play state was read after (renders_ counts them).
    struct KnownState {
        uint64_t render = 0;
        bool playing = false;
    };
    mutable std::unordered_map<uint32_t, KnownState> known_;
    uint64_t renders_ = 0;
    bool canDefer_ = false;
    bool deferring_ = false;
};

}  // namespace eng
