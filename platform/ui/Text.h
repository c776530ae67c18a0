#pragma once
// UI texts: UTF-8 text in a font at a pixel size, one line per '\n', aligned inside the element's
// rectangle by alignment. Text that does not fit runs over the rectangle (it is not wrapped or
// cut). Preferred width is the widest line's advance; preferred height the number of lines times
// the line height (lineSpacing x the font's line height).
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Graphic.h"

namespace eng::ui {

class Font;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
QV_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")

class Text : public Graphic {
public:
    std::string text;
    std::shared_ptr<Font> font;  // null: the default font
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;

    static void Describe(Fields& f);

    Font* fontForRendering() const;
    float preferredWidth() const;
    float preferredHeight() const;

    // One glyph placed in the element's local space.
    struct PlacedGlyph {
        Vec4 rect;  // x, y, width, height
        Vec4 uv;
    };
    // The glyphs as they are drawn inside the given local rectangle.
    std::vector<PlacedGlyph> Layout(const Vec4& localRect) const;

    void Populate(UiDrawList& list) const override;
    uint64_t UpdateQuads() const override;

private:
    // Advance widths of the lines.
    std::vector<float> LineWidths() const;
    // The glyphs of the last layout and what it was made from: a text drawn the same way frame
    // after frame is laid out once (a glyph keeps its place in the atlas once it has one).
    struct LaidOut {
        std::string text;
        std::shared_ptr<Font> font;
        int fontSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        float lineSpacing = 0;
        Vec4 rect{0, 0, 0, 0};
        std::vector<PlacedGlyph> glyphs;
        uint64_t id = 0;  // new with each layout
        bool valid = false;
    };
    const std::vector<PlacedGlyph>& CachedLayout(const std::shared_ptr<Font>& f, const Vec4& localRect) const;
    mutable LaidOut laidOut_;
    // What the kept glyph quads were made from (besides their atlas and material).
    struct QuadsMade {
        Mat4 world;
        uint64_t layout = 0;
        Color32 color;
    };
    mutable QuadsMade made_;
};

}  // namespace eng::ui
