/*
 * Lays text out as glyph rectangles in local space and keeps them as world-space quads. Populate
 * calls UpdateQuads, which takes the glyphs from CachedLayout and rebuilds the vertices when
 * layout, world matrix, colour, atlas or material differ from the last build. Each rebuild gets a
 * new number, which tells callers whether the quads changed. LineWidths and Layout must split
 * lines alike, because Layout indexes the widths by its own line count.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Texture.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"

namespace eng::ui {

QV_COMPONENT(Text);

void Text::Describe(Fields& f) {
    Graphic::Describe(f);
    f.Add("text", &Text::text);
    f.Add("font", &Text::font);
    f.Add("fontSize", &Text::fontSize);
    f.Add("alignment", &Text::alignment);
    f.Add("lineSpacing", &Text::lineSpacing);
}

Font* Text::fontForRendering() const { return font ? font.get() : Font::Default().get(); }

std::vector<float> Text::LineWidths() const {
    // Starting with one line gives empty text a width of zero and keeps max_element in
    // preferredWidth off an empty range.
    std::vector<float> widths{0.0f};
    Font* f = fontForRendering();
    if (!f || fontSize <= 0) return widths;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            widths.push_back(0.0f);
            continue;
        }
        if (cp == '\r') continue;
        if (const Glyph* g = f->GetGlyph(cp, fontSize)) widths.back() += g->advance;
    }
    return widths;
}

float Text::preferredWidth() const {
    auto w = LineWidths();
    return *std::max_element(w.begin(), w.end());
}

float Text::preferredHeight() const {
    Font* f = fontForRendering();
    if (!f || fontSize <= 0) return 0;
    // Counting bytes is enough, since '\n' never occurs inside a multi-byte UTF-8 sequence. A
    // trailing newline counts as one more line: "a\nb\n" has three.
    size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    return float(lines) * f->Metrics(fontSize).lineHeight * lineSpacing;
}

std::vector<Text::PlacedGlyph> Text::Layout(const Vec4& r) const {
    std::vector<PlacedGlyph> out;
    Font* f = fontForRendering();
    if (!f || fontSize <= 0 || text.empty()) return out;
    FontMetrics m = f->Metrics(fontSize);
    float lineH = m.lineHeight * lineSpacing;
    std::vector<float> widths = LineWidths();
    float blockH = float(widths.size()) * lineH;
    int a = int(alignment);
    // Relies on the order of TextAnchor: MiddleRight is 5, giving column 2 and row 1.
    int col = a % 3, row = a / 3;  // 0 left / upper, 1 centre / middle, 2 right / lower
    // y points up, so top is the block's upper edge. For the middle row with r.y = -50, height 100
    // and blockH 40, top is 20 and the block spans 20 to -20.
    float top = row == 0 ? r.y + r.w : (row == 1 ? r.y + (r.w + blockH) * 0.5f : r.y + blockH);
    // The first baseline sits one ascender below the top of the block (a line's extra height
    // beyond ascender and descender goes below it).
    float baseline = std::round(top - m.ascender);
    size_t line = 0;
    auto lineStart = [&](size_t l) {
        float w = widths[l];
        float x = col == 0 ? r.x : (col == 1 ? r.x + (r.z - w) * 0.5f : r.x + r.z - w);
        return std::round(x);
    };
    float pen = lineStart(0);
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            ++line;
            // Measured from the unrounded top each time, so rounding errors do not add up from
            // line to line.
            baseline = std::round(top - m.ascender - float(line) * lineH);
            pen = lineStart(line);
            continue;
        }
        if (cp == '\r') continue;
        const Glyph* g = f->GetGlyph(cp, fontSize);
        if (!g) continue;
        // A glyph without area, such as a space, makes no quad but still moves the pen.
        if (g->size.x > 0 && g->size.y > 0) {
            PlacedGlyph p;
            p.rect = {std::round(pen + g->bearing.x), baseline + g->bearing.y - g->size.y, g->size.x, g->size.y};
            p.uv = g->uv;
            out.push_back(p);
        }
        pen += g->advance;
    }
    return out;
}

const std::vector<Text::PlacedGlyph>& Text::CachedLayout(const std::shared_ptr<Font>& f, const Vec4& r) const {
    LaidOut& c = laidOut_;
    // The text is compared last, so the cheaper checks can settle a mismatch first.
    if (!(c.valid && c.font == f && c.fontSize == fontSize && c.alignment == alignment && c.lineSpacing == lineSpacing &&
          c.rect == r && c.text == text)) {
        c.glyphs = Layout(r);
        c.text = text;
        c.font = f;
        c.fontSize = fontSize;
        c.alignment = alignment;
        c.lineSpacing = lineSpacing;
        c.rect = r;
        c.id = NewQuadsId();
        c.valid = true;
    }
    return c.glyphs;
}

uint64_t Text::UpdateQuads() const {
    const RectTransform* rt = rectTransform();
    std::shared_ptr<Font> fp = font ? font : Font::Default();
    if (!rt || !fp) {
        // Nothing can be drawn. The quads are emptied under a new number once, and later calls
        // return that same number, so callers see no further change.
        if (!kept_.id || !kept_.vertices.empty()) {
            kept_.vertices.clear();
            kept_.id = NewQuadsId();
        }
        return kept_.id;
    }
    // Must run before the comparison below, as it may renew laidOut_.id.
    const std::vector<PlacedGlyph>& glyphs = CachedLayout(fp, rt->rect());
    const Mat4& world = transform()->localToWorldMatrix();
    const Color32 c = Color32::From(color);
    const std::shared_ptr<Texture2D>& atlas = fp->atlas();
    std::shared_ptr<Material> mat = materialForRendering();
    QuadsMade& m = made_;
    if (kept_.id && m.layout == laidOut_.id && SameWorldAndColor(m.world, m.color, world, c) && kept_.texture == atlas &&
        kept_.material == mat)
        return kept_.id;
    m.world = world;
    m.layout = laidOut_.id;
    m.color = c;
    kept_.texture = atlas;
    kept_.material = std::move(mat);
    // Four vertices per glyph, filled in order through v.
    kept_.vertices.resize(glyphs.size() * 4);
    UiVertex* v = kept_.vertices.data();
    for (const PlacedGlyph& g : glyphs) {
        Vec3 q[4];
        WorldQuad(g.rect, q);
        UiDrawList::QuadVertices(q, g.uv, c, v);
        v += 4;
    }
    kept_.id = NewQuadsId();
    return kept_.id;
}

void Text::Populate(UiDrawList& list) const {
    UpdateQuads();
    AddKept(list);
}

}  // namespace eng::ui
