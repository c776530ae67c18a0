// PNG reading and writing through stb (kept private to this file).
#include <cstring>

#include "platform/render/Image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include "stb_image.h"
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace eng::Image {

bool LoadPng(const std::string& path, int& w, int& h, std::vector<Color32>& px, std::string* error) {
    int n = 0;
    // Asking for 4 channels makes stb convert whatever the file holds to RGBA; n receives the
    // file's own channel count and is not needed afterwards.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = "cannot read image " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return false;
    }
    // Resized only after decoding has succeeded, so a failed load leaves the caller's pixels as
    // they were.
    px.resize(size_t(w) * h);
    // Files run top to bottom; textures bottom to top.
    for (int y = 0; y < h; ++y) std::memcpy(&px[size_t(h - 1 - y) * w], data + size_t(y) * w * 4, size_t(w) * 4);
    stbi_image_free(data);
    return true;
}

bool SavePng(const std::string& path, int w, int h, const std::vector<Color32>& px) {
    // A px larger than w x h is accepted and the surplus ignored. Widening w to size_t before
    // multiplying keeps the product out of int range limits.
    if (w <= 0 || h <= 0 || px.size() < size_t(w) * h) return false;
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    // Flips back to file order: with h = 3, file row 0 comes from memory row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rows[size_t(y) * w * 4], &px[size_t(h - 1 - y) * w], size_t(w) * 4);
    return stbi_write_png(path.c_str(), w, h, 4, rows.data(), w * 4) != 0;
}

}  // namespace eng::Image
