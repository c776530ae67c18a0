#pragma once
// UI graphics: what a canvas draws. Each graphic fills its RectTransform; graphics draw in
// hierarchy order (a parent before its children, siblings in order), so later ones lie on top.
//
//   Image     a sprite (or plain colour without one) tinted by color; preserveAspect fits the
//             sprite's proportions inside the rectangle, placed by the pivot
//   RawImage  any texture, render textures included, showing its uvRect
//   Text      see Text.h
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/UiDrawList.h"

namespace eng {
class Material;
class Texture;
}  // namespace eng

namespace eng::ui {

class Canvas;
class RectTransform;
class Sprite;

class Graphic : public Component {
public:
    Color color = Color::White();
    // Null: the default UI material (UiMaterials.h).
    std::shared_ptr<Material> material;
    // Found by hit tests.
    bool raycastTarget = true;

    static void Describe(Fields& f);

    RectTransform* rectTransform() const;
    // The nearest canvas at or above the graphic.
    Canvas* canvas() const;
    std::shared_ptr<Material> materialForRendering() const;

    // Appends the graphic's quads (world space) to the list; the layout is up to date.
    virtual void Populate(UiDrawList& list) const = 0;
    // Graphics that keep their quads from one build to the next bring them up to date with what
    // they are made from (the layout is up to date) and return a number standing for them: it
    // changes whenever they change, and no other graphic's quads ever have it. 0: the graphic
    // keeps none and makes them in each Populate (its canvas's list is then built every frame).
    virtual uint64_t UpdateQuads() const { return 0; }

    void OnCreate() override;

protected:
    // The rectangle's corners in world space through its local-to-world matrix.
    void WorldQuad(const Vec4& localRect, Vec3 out[4]) const;

    // The quads a graphic keeps (one texture and material for all of them) and their number.
    struct KeptQuads {
        std::vector<UiVertex> vertices;  // four a quad, as UiDrawList::QuadVertices makes them
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Material> material;
        uint64_t id = 0;
    };
    // A number for quads made anew.
    static uint64_t NewQuadsId();
    // Whether quads made under (wasWorld, wasColor) still stand under (world, color): the same bits.
    static bool SameWorldAndColor(const Mat4& wasWorld, Color32 wasColor, const Mat4& world, Color32 color);
    // Appends the kept quads.
    void AddKept(UiDrawList& list) const;
    // A graphic of one quad keeps it while its rectangle (local; empty: no quad), uv, colour,
    // texture, material and world matrix stay the same; the kept quads' number.
    uint64_t KeepQuad(const Vec4& localRect, const Vec4& uv, Color32 color, const std::shared_ptr<Texture>& texture,
                      const std::shared_ptr<Material>& material) const;
    mutable KeptQuads kept_;

private:
    // What KeepQuad's quad was made from (besides kept_'s texture and material).
    struct QuadMade {
        Mat4 world;
        Vec4 rect{0, 0, 0, 0}, uv{0, 0, 0, 0};
        Color32 color;
    };
    mutable QuadMade quadMade_;
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;

    static void Describe(Fields& f);
    void Populate(UiDrawList& list) const override;
    uint64_t UpdateQuads() const override;
    // The local rectangle the sprite is drawn into.
    Vec4 DrawRect() const;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Vec4 uvRect{0, 0, 1, 1};

    static void Describe(Fields& f);
    void Populate(UiDrawList& list) const override;
    uint64_t UpdateQuads() const override;
};

}  // namespace eng::ui
