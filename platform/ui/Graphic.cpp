/*
 * Turns images and raw textures into world-space quads and keeps them between builds. UpdateQuads
 * works out the rectangle, uv, colour, texture and material, and KeepQuad remakes the quad only
 * when one of these or the world matrix differs from last time. Populate runs UpdateQuads first,
 * then appends what is kept. The number returned by UpdateQuads tells a caller whether the quads
 * are still the same ones.
 */
#include "platform/ui/Graphic.h"

#include <atomic>
#include <cstring>

#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiMaterials.h"
#include "platform/ui/UiLookup.h"

namespace eng::ui {

QV_COMPONENT(Image);
QV_COMPONENT(RawImage);

void Graphic::Describe(Fields& f) {
    Component::Describe(f);
    f.Add("color", &Graphic::color);
    f.Add("material", &Graphic::material);
    f.Add("raycastTarget", &Graphic::raycastTarget);
}

// Adds a RectTransform if the object has none, since the drawing code takes its rectangle from
// there.
void Graphic::OnCreate() { RectTransform::Of(object()); }

RectTransform* Graphic::rectTransform() const { return FindRect(object()); }

Canvas* Graphic::canvas() const { return object()->GetComponentInParent<Canvas>(); }

std::shared_ptr<Material> Graphic::materialForRendering() const { return material ? material : UiMaterials::Default(); }

// r is x, y, width, height. Corners run bottom-left, top-left, top-right, bottom-right: {-50, -20,
// 100, 40} gives (-50, -20), (-50, 20), (50, 20), (50, -20) before the matrix is applied.
void Graphic::WorldQuad(const Vec4& r, Vec3 out[4]) const {
    const Mat4& m = transform()->localToWorldMatrix();
    out[0] = m.MultiplyPoint3x4({r.x, r.y, 0});
    out[1] = m.MultiplyPoint3x4({r.x, r.y + r.w, 0});
    out[2] = m.MultiplyPoint3x4({r.x + r.z, r.y + r.w, 0});
    out[3] = m.MultiplyPoint3x4({r.x + r.z, r.y, 0});
}

uint64_t Graphic::NewQuadsId() {
    // Starts at 1 because 0 stands for no kept quads. Relaxed order is enough, as the numbers only
    // have to be unique.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool Graphic::SameWorldAndColor(const Mat4& wasWorld, Color32 wasColor, const Mat4& world, Color32 color) {
    // Comparing bits means 0 and -0 count as different, which costs one needless rebuild and
    // nothing more.
    return std::memcmp(wasWorld.m, world.m, sizeof world.m) == 0 && wasColor.r == color.r && wasColor.g == color.g &&
           wasColor.b == color.b && wasColor.a == color.a;
}

void Graphic::AddKept(UiDrawList& list) const {
    list.AddQuads(kept_.vertices.data(), kept_.vertices.size() / 4, kept_.texture, kept_.material);
}

uint64_t Graphic::KeepQuad(const Vec4& r, const Vec4& uv, Color32 color, const std::shared_ptr<Texture>& texture,
                           const std::shared_ptr<Material>& material) const {
    const Mat4& world = transform()->localToWorldMatrix();
    QuadMade& m = quadMade_;
    // Texture and material are compared by pointer, so changing their contents in place keeps the
    // same number. Holding them in kept_ stops their addresses from being reused by new objects.
    if (kept_.id && SameWorldAndColor(m.world, m.color, world, color) && m.rect == r && m.uv == uv &&
        kept_.texture == texture && kept_.material == material)
        return kept_.id;
    m.world = world;
    m.rect = r;
    m.uv = uv;
    m.color = color;
    kept_.texture = texture;
    kept_.material = material;
    kept_.vertices.clear();
    if (r.z != 0 && r.w != 0) {
        Vec3 q[4];
        WorldQuad(r, q);
        kept_.vertices.resize(4);
        UiDrawList::QuadVertices(q, uv, color, kept_.vertices.data());
    }
    // An empty rectangle gets a new number too, so a graphic that shrinks to nothing is noticed as
    // a change.
    kept_.id = NewQuadsId();
    return kept_.id;
}

// ---- Image ------------------------------------------------------------------------------------
void Image::Describe(Fields& f) {
    Graphic::Describe(f);
    f.Add("sprite", &Image::sprite);
    f.Add("preserveAspect", &Image::preserveAspect);
}

Vec4 Image::DrawRect() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return {0, 0, 0, 0};
    Vec4 r = rt->rect();
    // Zero or negative sizes return the plain rectangle, which also keeps the divisions below away
    // from zero.
    if (!preserveAspect || !sprite || sprite->rect.z <= 0 || sprite->rect.w <= 0 || r.z <= 0 || r.w <= 0) return r;
    float spriteAspect = sprite->rect.z / sprite->rect.w;
    float rectAspect = r.z / r.w;
    Vec2 pivot = rt->pivot();
    // The spare space is split by the pivot, so the pivot point stays in place. With a centred
    // pivot, {-100, -50, 200, 100} becomes {-100, -25, 200, 50} for a 4:1 sprite and {-50, -50,
    // 100, 100} for a square one.
    if (spriteAspect > rectAspect) {
        float h = r.z / spriteAspect;  // full width, shorter
        r.y += (r.w - h) * pivot.y;
        r.w = h;
    } else {
        float w = r.w * spriteAspect;  // full height, narrower
        r.x += (r.z - w) * pivot.x;
        r.z = w;
    }
    return r;
}

uint64_t Image::UpdateQuads() const {
    Vec4 r = DrawRect();
    // Without a sprite the quad has a null texture and the full uv range. The colour is compared
    // after conversion to Color32, so a change too small to alter that makes no new quad.
    return KeepQuad(r, sprite ? sprite->uvRect() : Vec4{0, 0, 1, 1}, Color32::From(color), sprite ? sprite->texture : nullptr,
                    materialForRendering());
}

void Image::Populate(UiDrawList& list) const {
    UpdateQuads();
    AddKept(list);
}

// ---- RawImage ---------------------------------------------------------------------------------
void RawImage::Describe(Fields& f) {
    Graphic::Describe(f);
    f.Add("texture", &RawImage::texture);
    f.Add("uvRect", &RawImage::uvRect);
}

uint64_t RawImage::UpdateQuads() const {
    const RectTransform* rt = rectTransform();
    // A missing RectTransform gives an empty rectangle, for which KeepQuad keeps no vertices.
    return KeepQuad(rt ? rt->rect() : Vec4{0, 0, 0, 0}, uvRect, Color32::From(color), texture, materialForRendering());
}

void RawImage::Populate(UiDrawList& list) const {
    UpdateQuads();
    AddKept(list);
}

}  // namespace eng::ui
