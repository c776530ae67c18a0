#pragma once
// A sound played from an object: its position follows the object's transform every frame.
// spatialBlend 0 plays the clip as it is (no panning, no distance); 1 places it in space as heard
// by the listener, fading linearly from full volume at 1 m to silence at maxDistance; values in
// between bring the sound proportionally closer to the listener's head. The output group scales
// the volume (master when none).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Object.h"

namespace eng {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixerGroup> outputGroup;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed factor, 0.01..10
    bool loop = false;
    float spatialBlend = 0;
    float maxDistance = 500;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("clip", &AudioSource::clip);
        f.Add("outputGroup", &AudioSource::outputGroup);
        f.Add("volume", &AudioSource::volume);
        f.Add("pitch", &AudioSource::pitch);
        f.Add("loop", &AudioSource::loop);
        f.Add("spatialBlend", &AudioSource::spatialBlend);
        f.Add("maxDistance", &AudioSource::maxDistance);
    }

    AudioSource();
    ~AudioSource() override;

    // From the set play position when stopped, from the start when already playing, from where it
    // was when paused. Nothing without a clip or while the source is inactive or disabled.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    // Play position in seconds.
    float time() const;
    void SetTime(float seconds);

    void OnDisable() override { Stop(); }

    // Every source that exists (the audio module walks them each frame).
    static const std::vector<AudioSource*>& All();

private:
    friend class AudioModule;
    enum class State { Stopped, Playing, Paused };
    State state_ = State::Stopped;
    float time_ = 0;
    uint32_t voice_ = 0;
    const AudioClip* voiceClip_ = nullptr;
};

}  // namespace eng
