#include "platform/ui/Graphic.h"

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

void Graphic::OnCreate() { RectTransform::Of(object()); }

RectTransform* Graphic::rectTransform() const { return FindRect(object()); }

Canvas* Graphic::canvas() const { return object()->GetComponentInParent<Canvas>(); }

std::shared_ptr<Material> Graphic::materialForRendering() const { return material ? material : UiMaterials::Default(); }

void Graphic::WorldQuad(const Vec4& r, Vec3 out[4]) const {
    const Mat4& m = transform()->localToWorldMatrix();
    out[0] = m.MultiplyPoint3x4({r.x, r.y, 0});
    out[1] = m.MultiplyPoint3x4({r.x, r.y + r.w, 0});
    out[2] = m.MultiplyPoint3x4({r.x + r.z, r.y + r.w, 0});
    out[3] = m.MultiplyPoint3x4({r.x + r.z, r.y, 0});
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
    if (!preserveAspect || !sprite || sprite->rect.z <= 0 || sprite->rect.w <= 0 || r.z <= 0 || r.w <= 0) return r;
    float spriteAspect = sprite->rect.z / sprite->rect.w;
    float rectAspect = r.z / r.w;
    Vec2 pivot = rt->pivot();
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

void Image::Populate(UiDrawList& list) const {
    Vec4 r = DrawRect();
    if (r.z == 0 || r.w == 0) return;
    Vec3 q[4];
    WorldQuad(r, q);
    std::shared_ptr<Texture> tex = sprite ? sprite->texture : nullptr;
    Vec4 uv = sprite ? sprite->uvRect() : Vec4{0, 0, 1, 1};
    list.AddQuad(q, uv, Color32::From(color), tex, materialForRendering());
}

// ---- RawImage ---------------------------------------------------------------------------------
void RawImage::Describe(Fields& f) {
    Graphic::Describe(f);
    f.Add("texture", &RawImage::texture);
    f.Add("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(UiDrawList& list) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Vec4 r = rt->rect();
    if (r.z == 0 || r.w == 0) return;
    Vec3 q[4];
    WorldQuad(r, q);
    list.AddQuad(q, uvRect, Color32::From(color), texture, materialForRendering());
}

}  // namespace eng::ui
