/*
 * Builds sprites from textures or asset names, and converts their pixel rectangles to texture
 * coordinates. FromName splits a name into a texture part and an optional bracketed rectangle,
 * fetches the texture through Assets and passes both to Create. A static initializer registers
 * FromName as the Sprite loader with Assets.
 */
#include "platform/ui/Sprite.h"

#include "platform/core/Assets.h"
#include "platform/core/FloatText.h"
#include "platform/core/Fields.h"
#include "platform/render/Texture.h"

namespace eng::ui {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    Vec4 r{0, 0, 0, 0};
    if (texture) r = {0, 0, float(texture->width()), float(texture->height())};
    return Create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Vec4 rect) {
    auto s = std::make_shared<Sprite>();
    if (texture) s->name = texture->name;
    s->texture = std::move(texture);
    s->rect = rect;
    return s;
}

std::shared_ptr<Sprite> Sprite::FromName(std::string_view name, std::string* error) {
    std::string_view texName = name;
    Vec4 r{0, 0, 0, 0};
    bool hasRect = false;
    if (size_t open = name.find('['); open != std::string_view::npos) {
        size_t close = name.find(']', open);
        // Fails before any texture is looked up. The four numbers are written through &r.x, so
        // Vec4 must hold x, y, z, w contiguously.
        if (close == std::string_view::npos || !ParseFloatList(name.substr(open + 1, close - open - 1), &r.x, 4)) {
            if (error) *error = "bad sprite rectangle in \"" + std::string(name) + "\"";
            return nullptr;
        }
        texName = name.substr(0, open);
        hasRect = true;
    }
    auto tex = Assets::Get<Texture>(texName, error);
    if (!tex) return nullptr;
    auto s = hasRect ? Create(tex, r) : Create(tex);
    s->name = std::string(name);
    return s;
}

Vec4 Sprite::uvRect() const {
    // Guards the divisions below. On a 128 x 128 texture, "[0 32 64 32]" gives {0, 0.25, 0.5,
    // 0.25}.
    if (!texture || texture->width() <= 0 || texture->height() <= 0 || rect.z <= 0 || rect.w <= 0) return {0, 0, 1, 1};
    float w = float(texture->width()), h = float(texture->height());
    return {rect.x / w, rect.y / h, rect.z / w, rect.w / h};
}

namespace {
const bool registered = [] {
    Assets::RegisterLoader<Sprite>([](std::string_view name, std::string* error) { return Sprite::FromName(name, error); });
    return true;
}();
}  // namespace

}  // namespace eng::ui
