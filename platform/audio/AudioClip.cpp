/*
 * Turns WAV bytes into 16-bit clips and registers the loader that lets Assets find them by name.
 * The loader reads the whole file and hands it to FromWav, which walks the chunks, checks the
 * format and converts the samples. The constructor then trims and stores them. Failures come back
 * as null with a reason, to which the loader adds the path.
 */
#include "platform/audio/AudioClip.h"

#include <cstring>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"

namespace eng {

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int channels, int frequency)
    : name_(std::move(name)), data_(std::move(samples)), channels_(channels < 1 ? 1 : channels),
      frequency_(frequency < 1 ? 1 : frequency) {
    // Keeps whole frames only: 5 stereo samples become 4. The channel count is already at least 1,
    // so the remainder never divides by zero.
    data_.resize(data_.size() - data_.size() % size_t(channels_));
}

namespace {
uint32_t U32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Built byte by byte as little-endian, so the result doesn't depend on the host's byte order
    // or on alignment.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t U16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view name, std::string_view f, std::string* error) {
    auto fail = [&](const char* why) -> std::shared_ptr<AudioClip> {
        if (error) *error = why;
        return nullptr;
    };
    if (f.size() < 12 || f.substr(0, 4) != "RIFF" || f.substr(8, 4) != "WAVE") return fail("not a WAV file");
    int format = 0, channels = 0, rate = 0, bits = 0;
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= f.size()) {
        std::string_view id = f.substr(pos, 4);
        uint32_t size = U32(f.data() + pos + 4);
        size_t body = pos + 8;
        // The loop condition keeps body within the file, so this subtraction can't wrap, while
        // adding size to body could on a 32-bit size_t.
        if (size > f.size() - body) return fail("truncated WAV chunk");
        if (id == "fmt ") {
            if (size < 16) return fail("bad WAV format chunk");
            format = U16(f.data() + body);
            channels = U16(f.data() + body + 2);
            rate = int(U32(f.data() + body + 4));
            bits = U16(f.data() + body + 14);
            // Byte 24 starts the sub-format, and the size check makes sure both of its bytes are
            // inside the chunk.
            if (format == 0xFFFE && size >= 26) format = U16(f.data() + body + 24);  // extensible: sub-format
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) return fail("WAV data before its format");
            if (format != 1) return fail("only PCM WAV files are supported");
            if (channels < 1 || channels > 2) return fail("only mono and stereo WAV files are supported");
            if (bits != 8 && bits != 16) return fail("only 8 and 16-bit WAV files are supported");
            // Also catches rates too large for int, which turned negative in the cast.
            if (rate <= 0) return fail("bad WAV sample rate");
            std::vector<int16_t> s;
            const char* d = f.data() + body;
            if (bits == 16) {
                s.resize(size / 2);
                for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(U16(d + 2 * i));
            } else {
                s.resize(size);
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512.
                for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((int(uint8_t(d[i])) - 128) * 256);
            }
            return std::make_shared<AudioClip>(std::string(name), std::move(s), channels, rate);
        }
        // Chunks are padded to an even length, so a 5-byte chunk moves on by 6. Unknown chunks are
        // skipped the same way.
        pos = body + size + (size & 1);
    }
    return fail("WAV file without data");
}

namespace {
const bool kLoader [[maybe_unused]] = [] {
    Assets::RegisterLoader<AudioClip>([](std::string_view name, std::string* error) -> std::shared_ptr<AudioClip> {
        std::string path = App::ContentDir() + "/sounds/" + std::string(name) + ".wav";
        std::string bytes;
        if (!Content::ReadFile(path, bytes)) {
            if (error) *error = "cannot read " + path;
            return nullptr;
        }
        std::string err;
        auto clip = AudioClip::FromWav(name, bytes, &err);
        if (!clip && error) *error = path + ": " + err;
        return clip;
    });
    return true;
}();
}  // namespace

}  // namespace eng
