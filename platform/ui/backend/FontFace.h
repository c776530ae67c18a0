#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// FreeType behind the font class.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng::ui::backend {

struct FontLibrary;

struct RasterGlyph {
    int width = 0, height = 0;      // bitmap size
    int left = 0, top = 0;          // bearings in pixels
    float advance = 0;              // pixels
    std::vector<uint8_t> coverage;  // rows top to bottom, width bytes each
};

class FontFace {
public:
    ~FontFace();
    static std::unique_ptr<FontFace> Open(const std::string& path, std::string* error);
    std::string familyName() const;
    // Metrics at a pixel size: ascender, descender (negative), line height.
    void Metrics(int pixelSize, float& ascender, float& descender, float& lineHeight);
    bool HasGlyph(uint32_t codepoint) const;
    bool Render(uint32_t codepoint, int pixelSize, RasterGlyph& out);

private:
    FontFace() = default;
    void SetSize(int pixelSize);
    void* face_ = nullptr;  // FT_Face
    std::shared_ptr<FontLibrary> lib_;  // released after the face (members go in reverse order)
    int size_ = 0;
};

}  // namespace eng::ui::backend
