#pragma once
// A sound in memory: 16-bit samples, one or two channels (interleaved). Content clips are WAV files
// content/sounds/<name>.wav, loaded by name through Assets (Assets::Get<AudioClip>("impact")).
// Only mono clips are placed in space; stereo clips always play as they are.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioClip {
public:
    AudioClip(std::string name, std::vector<int16_t> samples, int channels, int frequency);

    // Reads a PCM WAV file image (8 or 16 bits, mono or stereo); null with *error when it is not one.
    static std::shared_ptr<AudioClip> FromWav(std::string_view name, std::string_view bytes, std::string* error);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Sample frames (one value per channel each).
    int64_t samples() const { return int64_t(data_.size()) / channels_; }
    float length() const { return float(double(samples()) / frequency_); }
    const std::vector<int16_t>& data() const { return data_; }

private:
    std::string name_;
    std::vector<int16_t> data_;
    int channels_ = 1;
    int frequency_ = 44100;
};

}  // namespace eng
