/*
 * Opens font files through FreeType and turns single characters into 8-bit coverage bitmaps with
 * their metrics. Open takes a share of the process-wide library and stores it in the new face.
 * Metrics and Render both set the pixel size on that one face before reading from it, so calls
 * with different sizes can be mixed freely.
 */
#include "platform/ui/backend/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace eng::ui::backend {

// One FreeType library for the process. Every face keeps it alive, so a face released late at
// exit (fonts cached in statics) never outlives it.
struct FontLibrary {
    FT_Library lib = nullptr;
    FontLibrary() {
        // A null handle marks a failed start; Open tests it before each use.
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FontLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

namespace {
std::shared_ptr<FontLibrary> Lib() {
    static std::shared_ptr<FontLibrary> l = std::make_shared<FontLibrary>();
    return l;
}
}  // namespace

FontFace::~FontFace() {
    // The destructor body runs before the members go, so lib_ still holds the library open here.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, std::string* error) {
    std::shared_ptr<FontLibrary> holder = Lib();
    FT_Library lib = holder->lib;
    if (!lib) {
        if (error) *error = "FreeType did not start";
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_Error e = FT_New_Face(lib, path.c_str(), 0, &face); e != 0) {
        if (error) *error = "cannot open font \"" + path + "\" (FreeType error " + std::to_string(e) + ")";
        return nullptr;
    }
    std::unique_ptr<FontFace> f(new FontFace());
    f->face_ = face;
    f->lib_ = std::move(holder);
    return f;
}

std::string FontFace::familyName() const {
    auto* f = static_cast<FT_Face>(face_);
    return f->family_name ? f->family_name : "";
}

void FontFace::SetSize(int pixelSize) {
    // Skips FreeType's rescaling when the size is unchanged, as when many glyphs of one size are
    // rendered in a row.
    if (pixelSize == size_) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, FT_UInt(pixelSize));
    size_ = pixelSize;
}

void FontFace::Metrics(int pixelSize, float& ascender, float& descender, float& lineHeight) {
    SetSize(pixelSize);
    // FreeType gives these in 26.6 fixed point, 64 units to the pixel: 1184 becomes 18.5.
    const FT_Size_Metrics& m = static_cast<FT_Face>(face_)->size->metrics;
    ascender = float(m.ascender) / 64.0f;
    descender = float(m.descender) / 64.0f;
    lineHeight = float(m.height) / 64.0f;
}

bool FontFace::HasGlyph(uint32_t codepoint) const {
    // Index 0 is the font's "missing glyph" slot, so it means the character is not covered.
    return FT_Get_Char_Index(static_cast<FT_Face>(face_), codepoint) != 0;
}

bool FontFace::Render(uint32_t codepoint, int pixelSize, RasterGlyph& out) {
    SetSize(pixelSize);
    auto* f = static_cast<FT_Face>(face_);
    FT_UInt index = FT_Get_Char_Index(f, codepoint);
    // Each failure returns before out is written, so the caller's glyph keeps its earlier
    // contents.
    if (index == 0) return false;
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) != 0) return false;
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& b = f->glyph->bitmap;
    out.width = int(b.width);
    out.height = int(b.rows);
    out.left = f->glyph->bitmap_left;
    out.top = f->glyph->bitmap_top;
    out.advance = float(f->glyph->advance.x) / 64.0f;
    out.coverage.assign(size_t(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        // The pitch can be larger than the width because of padding, so rows are copied one by one
        // into a tightly packed array.
        const uint8_t* row = b.buffer + (b.pitch >= 0 ? y * b.pitch : (out.height - 1 - y) * -b.pitch);
        for (int x = 0; x < out.width; ++x) out.coverage[size_t(y) * out.width + x] = row[x];
    }
    return true;
}

}  // namespace eng::ui::backend
