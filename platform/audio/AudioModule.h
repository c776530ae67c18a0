#pragma once
// The audio facility in the engine loop. In the late-update phase (after every component's
// OnLateUpdate) it places every playing source relative to the listener and applies volume, group
// volume, pitch and loop; at the end of the frame a loopback output renders the frame's worth of
// sound.
//
// Outputs: the sound card; a loopback device the engine renders itself (headless runs and tests,
// which may capture what it renders); with no sound card, a silent loopback after a warning.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"

namespace eng {

class OpenAlBackend;
class AudioSource;

class AudioModule : public EngineModule {
public:
    enum class Output { Device, Loopback, None };
    static constexpr int kLoopbackRate = 44100;

    // Headless: loopback; otherwise the sound card, or a silent loopback when there is none.
    explicit AudioModule(const EngineConfig& config);
    AudioModule(const EngineConfig& config, Output output);
    ~AudioModule() override;

    static AudioModule* Current() { return current_; }
    Output output() const { return output_; }
    int SampleRate() const;

    // The late-update work: listener, voices and the play positions of voiceless sources.
    void UpdateSources();
    // The end-of-frame work: a loopback output renders the frame's worth of sound.
    void RenderLoopback();

    // Loopback only: keeps every rendered frame (interleaved stereo floats, left first).
    void StartCapture();
    void StopCapture() { capturing_ = false; }
    const std::vector<float>& Captured() const { return captured_; }

    // What sources ask of their voices. Without a working output they do nothing, and a source
    // keeps its play position by itself.
    // Plays the source's clip from `from` seconds (taking a voice and giving it the clip first).
    void PlayVoice(AudioSource* s, float from);
    void StopVoice(AudioSource* s);
    void PauseVoice(AudioSource* s);
    void ResumeVoice(AudioSource* s);
    // True when the source's voice holds its clip: its play state and position are the voice's.
    bool VoiceHoldsClip(const AudioSource* s) const;
    bool VoicePlaying(const AudioSource* s) const;
    float VoiceOffset(const AudioSource* s) const;
    void SetVoiceOffset(AudioSource* s, float seconds);
    // Stops and hands back a source's voice (sources call this when they go away).
    void ReleaseVoice(AudioSource* s);
    // Pushes a source's volume, pitch, loop and place to its voice now.
    void ApplyVoice(AudioSource* s);

private:
    void Open(Output wanted);
    void UpdateListener();

    static inline AudioModule* current_ = nullptr;
    std::unique_ptr<OpenAlBackend> backend_;
    Output output_ = Output::None;
    bool capturing_ = false;
    std::vector<float> captured_;
    std::vector<float> scratch_;
    std::vector<AudioSource*> toApply_;  // this frame's sources whose voices take their parameters
    double pendingFrames_ = 0;
    bool haveListener_ = false;
    Vec3 listenerPos_;
    Quat listenerRot_;
};

}  // namespace eng
