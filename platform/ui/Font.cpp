/*
 * Finds font files, rasterises glyphs on demand into one atlas texture per font, and decodes
 * UTF-8. The loader registered here serves fonts by name through Assets, and Default uses that
 * route. GetGlyph looks in the font's caches first, then has the face render the glyph and
 * AddToAtlas place it. Cached glyphs and atlas space are never released while the font lives.
 */
#include "platform/ui/Font.h"

#include <filesystem>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/Texture.h"
#include "platform/ui/backend/FontFace.h"

namespace eng::ui {

namespace {
constexpr int kAtlasSize = 1024;
constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr uint32_t kReplacement = 0xFFFD;

std::string FindFontFile(std::string_view name) {
    std::string file(name);
    // The length test comes first because size() - 4 would wrap round for a shorter name.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".ttf") != 0) file += ".ttf";
    // The content folder is tried first, so a font there takes precedence over a system font of
    // the same name.
    for (const std::string& dir : {App::ContentDir() + "/fonts/", std::string(kSystemFontDir)}) {
        std::error_code ec;
        if (std::filesystem::exists(dir + file, ec)) return dir + file;
    }
    return {};
}

const bool registered = [] {
    Assets::RegisterLoader<Font>([](std::string_view name, std::string* error) -> std::shared_ptr<Font> {
        std::string path = FindFontFile(name);
        if (path.empty()) {
            if (error) *error = "no font file \"" + std::string(name) + ".ttf\"";
            return nullptr;
        }
        auto f = Font::Load(path, error);
        // Replaces the family name set by Load with the name the font was requested by.
        if (f) f->name = std::string(name);
        return f;
    });
    return true;
}();
}  // namespace

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    auto face = backend::FontFace::Open(path, error);
    if (!face) return nullptr;
    std::shared_ptr<Font> f(new Font());
    f->name = face->familyName();
    f->face_ = std::move(face);
    f->atlas_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize);
    f->atlas_->name = "Font atlas " + f->name;
    f->atlas_->wrapMode = WrapMode::Clamp;
    // Empty texels are white with zero alpha, so blending between neighbouring texels at a glyph's
    // edge changes the alpha and not the colour.
    f->atlas_->SetPixels32(std::vector<Color32>(size_t(kAtlasSize) * kAtlasSize, Color32{255, 255, 255, 0}));
    f->atlas_->Apply();
    return f;
}

std::shared_ptr<Font> Font::Default() {
    // Runs once: if the font is missing, the error is logged a single time and later calls keep
    // returning null.
    static std::shared_ptr<Font> f = [] {
        std::string err;
        auto font = Assets::Get<Font>("DejaVuSans", &err);
        if (!font) Log::Error("default font missing: " + err);
        return font;
    }();
    return f;
}

FontMetrics Font::Metrics(int pixelSize) const {
    FontMetrics m;
    if (pixelSize > 0) face_->Metrics(pixelSize, m.ascender, m.descender, m.lineHeight);
    return m;
}

// Packs glyphs left to right on shelves with a one-texel gap. A first glyph of 10 by 12 lands at
// (1, 1) and the next starts at x = 12; if 12 stays the tallest, the next shelf starts at y = 14.
// Returns false, with uv untouched, when the glyph does not fit.
bool Font::AddToAtlas(int w, int h, const uint8_t* coverage, int pitch, Vec4& uv) {
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
    if (shelfX_ + w + 1 > kAtlasSize) {  // next shelf
        shelfY_ += shelfH_ + 1;
        shelfX_ = 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize) return false;
    int x0 = shelfX_, y0 = shelfY_;
    // Bitmap rows run top to bottom; the texture's rows bottom to top.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            atlas_->SetPixel32(x0 + x, y0 + (h - 1 - y), Color32{255, 255, 255, coverage[size_t(y) * pitch + x]});
    atlas_->Apply();
    shelfX_ += w + 1;
    if (h > shelfH_) shelfH_ = h;
    float s = 1.0f / kAtlasSize;
    uv = {x0 * s, y0 * s, w * s, h * s};
    return true;
}

// The returned pointer stays valid for the font's lifetime, because map nodes do not move and none
// are erased. Falling back to the replacement glyph recurses at most once, as a missing
// replacement returns null.
const Glyph* Font::GetGlyph(uint32_t codepoint, int pixelSize) {
    if (pixelSize <= 0) return nullptr;
    auto key = std::make_pair(codepoint, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (missing_.count(key)) return codepoint == kReplacement ? nullptr : GetGlyph(kReplacement, pixelSize);
    backend::RasterGlyph r;
    if (!face_->Render(codepoint, pixelSize, r)) {
        missing_[key] = true;
        return codepoint == kReplacement ? nullptr : GetGlyph(kReplacement, pixelSize);
    }
    Glyph g;
    g.size = {float(r.width), float(r.height)};
    g.bearing = {float(r.left), float(r.top)};
    g.advance = r.advance;
    // Glyphs without pixels, such as a space, skip the atlas and keep their advance.
    if (r.width > 0 && r.height > 0 && !AddToAtlas(r.width, r.height, r.coverage.data(), r.width, g.uv)) {
        if (!full_) Log::Warning("font atlas of \"" + name + "\" is full: glyphs are left out");
        full_ = true;
        g.size = {0, 0};  // keeps the advance, draws nothing
    }
    // A glyph that found no room is cached as well, so it is not rasterised again on later calls.
    return &glyphs_.emplace(key, g).first->second;
}

// Needs i < s.size(). The bytes E2 82 AC give 2, then 0x82, then 0x20AC, and i moves by 3.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = byte(i);
    int extra;
    uint32_t cp;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return kReplacement;
    }
    // i + extra is the index of the last byte needed, so a sequence cut off by the end of the text
    // is caught before any read past it.
    if (i + size_t(extra) >= s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD and then "A".
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static const uint32_t minOf[4] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, below the two-byte minimum of 0x80, and is rejected.
    if (cp < minOf[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return kReplacement;
    }
    i += size_t(extra) + 1;
    return cp;
}

}  // namespace eng::ui
