#pragma once
// Sprites: a sub-rectangle of a texture, in pixels from the texture's bottom-left corner.
//
// Content names sprites after their texture: "Buttons" is the whole texture asset "Buttons",
// "Buttons[0 32 64 32]" its sub-rectangle x 0, y 32, width 64, height 32.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace eng {
class Texture;
}

namespace eng::ui {

class Sprite {
public:
    std::string name;
    std::shared_ptr<Texture> texture;
    Vec4 rect{0, 0, 0, 0};  // x, y, width, height in texture pixels

    // The whole texture when rect is left out.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Vec4 rect);
    // The sprite named as above, its texture looked up as an asset; null with *error.
    static std::shared_ptr<Sprite> FromName(std::string_view name, std::string* error = nullptr);

    // The rectangle in texture coordinates (0..1, v up); the whole texture when it has no size.
    Vec4 uvRect() const;
};

}  // namespace eng::ui
