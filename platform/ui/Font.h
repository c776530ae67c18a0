#pragma once
// Fonts: TrueType faces rasterised by size into one glyph atlas per font (white, coverage in
// alpha). The default font is DejaVu Sans. Content names fonts by file name without ".ttf",
// looked up in content/fonts/ and then in the system's DejaVu folder.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace eng {
class Texture2D;
}

namespace eng::ui {

namespace backend {
class FontFace;
}

struct Glyph {
    Vec4 uv{0, 0, 0, 0};   // in the atlas (0..1, v up)
    Vec2 size{0, 0};       // bitmap size in pixels
    Vec2 bearing{0, 0};    // left edge and top edge relative to the pen on the baseline
    float advance = 0;     // pen advance in pixels
};

struct FontMetrics {
    float ascender = 0;    // baseline to the top of the line, pixels
    float descender = 0;   // baseline to the bottom (negative)
    float lineHeight = 0;  // baseline to baseline
};

class Font {
public:
    ~Font();
    // Null with *error when the file cannot be read as a font.
    static std::shared_ptr<Font> Load(const std::string& path, std::string* error = nullptr);
    // DejaVu Sans (shared).
    static std::shared_ptr<Font> Default();

    std::string name;

    FontMetrics Metrics(int pixelSize) const;
    // The glyph of a code point at a size, rasterised on first use; the replacement glyph (or
    // null) when the font has none.
    const Glyph* GetGlyph(uint32_t codepoint, int pixelSize);
    const std::shared_ptr<Texture2D>& atlas() const { return atlas_; }

private:
    Font() = default;
    bool AddToAtlas(int w, int h, const uint8_t* coverage, int pitch, Vec4& uv);

    std::unique_ptr<backend::FontFace> face_;
    std::shared_ptr<Texture2D> atlas_;
    std::map<std::pair<uint32_t, int>, Glyph> glyphs_;
    std::map<std::pair<uint32_t, int>, bool> missing_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    bool full_ = false;
};

// Decodes the UTF-8 character starting at text[i] and moves i past it; malformed bytes give
// U+FFFD one byte at a time.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace eng::ui
