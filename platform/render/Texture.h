#pragma once
// Textures: images with per-pixel reads and writes (PNG in content), and render textures that
// cameras and command lists draw into. Rows run bottom to top: pixel (0, 0) is the bottom-left.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;
    int width() const { return width_; }
    int height() const { return height_; }

protected:
    int width_ = 0;
    int height_ = 0;
};

class Texture2D : public Texture {
public:
    // Starts opaque white.
    Texture2D(int w, int h);

    // A PNG file (rows flipped so that row 0 is the bottom); null with *error when unreadable.
    static std::shared_ptr<Texture2D> LoadPng(const std::string& path, std::string* error = nullptr);
    bool SavePng(const std::string& path) const;

    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    // Out-of-range pixels are ignored. Writes reach the GPU copy at the next Apply().
    void SetPixel(int x, int y, Color c);
    void SetPixel32(int x, int y, Color32 c);
    void SetPixels32(const std::vector<Color32>& px);
    const std::vector<Color32>& pixels() const { return pixels_; }
    void Resize(int w, int h);
    void Apply() { ++version_; }
    uint32_t Version() const { return version_; }

private:
    std::vector<Color32> pixels_;
    uint32_t version_ = 1;
};

class RenderTexture : public Texture {
public:
    // depthBits 0 (no depth) or 24; hdr keeps half floats per channel.
    RenderTexture(int w, int h, int depthBits = 24, bool hdr = false);
    int depth() const { return depthBits_; }
    bool hdr() const { return hdr_; }
    // Changes the size; the GPU copy is made again at its next use.
    void Resize(int w, int h);
    uint32_t Version() const { return version_; }

    // The colour pixels as they are now (rows bottom to top). False on the null renderer or
    // when nothing has been drawn into it yet.
    bool ReadPixels(std::vector<Color32>& out) const;

private:
    int depthBits_ = 24;
    bool hdr_ = false;
    uint32_t version_ = 1;
};

}  // namespace eng
