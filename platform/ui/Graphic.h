#pragma once
// UI graphics: what a canvas draws. Each graphic fills its RectTransform; graphics draw in
// hierarchy order (a parent before its children, siblings in order), so later ones lie on top.
//
//   Image     a sprite (or plain colour without one) tinted by color; preserveAspect fits the
//             sprite's proportions inside the rectangle, placed by the pivot
//   RawImage  any texture, render textures included, showing its uvRect
//   Text      see Text.h
#include <memory>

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

    void OnCreate() override;

protected:
    // The rectangle's corners in world space through its local-to-world matrix.
    void WorldQuad(const Vec4& localRect, Vec3 out[4]) const;
};

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;

    static void Describe(Fields& f);
    void Populate(UiDrawList& list) const override;
    // The local rectangle the sprite is drawn into.
    Vec4 DrawRect() const;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Vec4 uvRect{0, 0, 1, 1};

    static void Describe(Fields& f);
    void Populate(UiDrawList& list) const override;
};

}  // namespace eng::ui
