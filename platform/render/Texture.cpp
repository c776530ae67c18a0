/*
 * Keeps texture pixels on the CPU, row after row, and raises a version number on each resize or
 * Apply so that the GPU side can tell its copy is old. Pixel reads clamp to the nearest edge,
 * while writes outside the image are dropped. Render textures hold no pixels here: they carry a
 * size and a version, and reading them back goes through Render.
 */
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

#include <algorithm>

#include "platform/render/Render.h"

namespace eng {

Texture2D::Texture2D(int w, int h) { Resize(w, h); }

void Texture2D::Resize(int w, int h) {
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
    pixels_.assign(size_t(width_) * height_, Color32{255, 255, 255, 255});
    ++version_;
}

std::shared_ptr<Texture2D> Texture2D::LoadPng(const std::string& path, std::string* error) {
    int w = 0, h = 0;
    std::vector<Color32> px;
    if (!Image::LoadPng(path, w, h, px, error)) return nullptr;
    auto t = std::make_shared<Texture2D>(w, h);
    // The decoded pixels replace the white fill made by the constructor.
    t->pixels_ = std::move(px);
    t->Apply();
    return t;
}

bool Texture2D::SavePng(const std::string& path) const { return Image::SavePng(path, width_, height_, pixels_); }

Color32 Texture2D::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // In a texture 4 wide, pixel (2, 3) sits at 3 * 4 + 2 = 14.
    return pixels_[size_t(y) * width_ + x];
}
Color Texture2D::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * width_ + x] = c;
}
void Texture2D::SetPixel(int x, int y, Color c) { SetPixel32(x, y, Color32::From(c)); }
void Texture2D::SetPixels32(const std::vector<Color32>& px) {
    // A longer list is cut off; a shorter one leaves the remaining pixels as they were.
    size_t n = std::min(px.size(), pixels_.size());
    std::copy(px.begin(), px.begin() + long(n), pixels_.begin());
}

RenderTexture::RenderTexture(int w, int h, int depthBits, bool hdr) : depthBits_(depthBits > 0 ? 24 : 0), hdr_(hdr) {
    Resize(w, h);
    wrapMode = WrapMode::Clamp;
}
void RenderTexture::Resize(int w, int h) {
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
    ++version_;
}
bool RenderTexture::ReadPixels(std::vector<Color32>& out) const { return Render::ReadPixels(*this, out); }

}  // namespace eng
