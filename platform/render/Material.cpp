/*
 * Holds the fixed table of built-in shaders and the materials that set named colours, floats and
 * textures on top of them. A material points at a table entry, which lives as long as the
 * program's statics, and owns its property maps. Each setter raises the version number, by which a
 * user can tell that a cached result is out of date. FromXml builds a material through those same
 * setters, after finding the shader by name.
 */
#include "platform/render/Material.h"

#include "platform/core/Assets.h"
#include "platform/core/FloatText.h"
#include "platform/core/Fields.h"
#include "platform/xml/Xml.h"

namespace eng {

namespace {
struct ShaderTable {
    std::vector<Shader> list;
    std::vector<const Shader*> ptrs;
    ShaderTable() {
        auto add = [&](const char* n, ShaderKind k, int queue, bool lit, bool transparent) {
            Shader s;
            s.name = n;
            s.kind = k;
            s.renderQueue = queue;
            s.lit = lit;
            s.transparent = transparent;
            list.push_back(s);
        };
        add("Standard", ShaderKind::Standard, 2000, true, false);
        add("Car/DamageTint", ShaderKind::DamageTint, 2000, true, false);
        add("Glass", ShaderKind::Glass, 3000, true, true);
        add("Emissive", ShaderKind::Emissive, 2000, true, false);
        add("Unlit", ShaderKind::Unlit, 2000, false, false);
        add("UI", ShaderKind::UI, 3000, false, true);
        add("Particles", ShaderKind::Particles, 3000, false, true);
        add("Overlay/Diff", ShaderKind::OverlayDiff, 2000, false, false);
        add("Overlay/Norm", ShaderKind::OverlayNorm, 2000, false, false);
        add("Overlay/DiffNorm", ShaderKind::OverlayBoth, 2000, false, false);
        add("Car/Window", ShaderKind::CarWindow, 3000, true, true);
        add("Car/Light", ShaderKind::CarLight, 2000, true, false);
        add("Car/LightOverlay", ShaderKind::CarLightOverlay, 3100, false, true);
        add("Fx/Glow", ShaderKind::FxGlow, 3100, false, true);
        // Pointers are taken only once the list is complete, because a push_back that reallocates
        // would leave earlier ones dangling.
        for (auto& s : list) ptrs.push_back(&s);
    }
};
ShaderTable& Table() {
    static ShaderTable t;
    return t;
}
}  // namespace

const Shader* Shader::Find(std::string_view name) {
    for (const Shader* s : Table().ptrs)
        if (s->name == name) return s;
    return nullptr;
}
// Relies on "Standard" being the first entry added to the table.
const Shader* Shader::Standard() { return Table().ptrs[0]; }
const std::vector<const Shader*>& Shader::All() { return Table().ptrs; }

// A null shader becomes Standard here and in SetShader, so shader_ is not null and renderQueue()
// can read through it without a check.
Material::Material(const Shader* shader) : shader_(shader ? shader : Shader::Standard()) {}
// The copy gets its own property maps but shares the textures in them. Its version starts at 1
// instead of following the source's.
Material::Material(const Material& o)
    : name(o.name), shader_(o.shader_), renderQueue_(o.renderQueue_), colors_(o.colors_), floats_(o.floats_),
      textures_(o.textures_) {}
Material& Material::operator=(const Material& o) {
    if (this != &o) {
        name = o.name;
        shader_ = o.shader_;
        renderQueue_ = o.renderQueue_;
        colors_ = o.colors_;
        floats_ = o.floats_;
        textures_ = o.textures_;
        // Counts on from this material's own version instead of taking the source's, which could
        // equal a number someone has already seen here.
        ++version_;
    }
    return *this;
}

void Material::SetShader(const Shader* s) {
    shader_ = s ? s : Shader::Standard();
    ++version_;
}

// The maps compare with std::less<>, so the lookup needs no temporary string; one is built only
// for a new name. The version moves even when the value is unchanged.
void Material::SetColor(std::string_view n, Color c) {
    auto it = colors_.find(n);
    if (it == colors_.end()) colors_.emplace(std::string(n), c);
    else it->second = c;
    ++version_;
}
Color Material::GetColor(std::string_view n) const {
    auto it = colors_.find(n);
    return it == colors_.end() ? Color::White() : it->second;
}
void Material::SetFloat(std::string_view n, float v) {
    auto it = floats_.find(n);
    if (it == floats_.end()) floats_.emplace(std::string(n), v);
    else it->second = v;
    ++version_;
}
float Material::GetFloat(std::string_view n) const {
    auto it = floats_.find(n);
    return it == floats_.end() ? 0.0f : it->second;
}
void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
    auto it = textures_.find(n);
    // A new name gets a slot with offset (0, 0) and scale (1, 1); an existing slot keeps its
    // offset and scale when only the texture changes.
    if (it == textures_.end()) it = textures_.emplace(std::string(n), TextureSlot{}).first;
    it->second.texture = std::move(t);
    ++version_;
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? nullptr : it->second.texture;
}
// Points into the map itself. Adding other properties does not move map entries, but assigning
// over or destroying the material can invalidate the pointer.
const TextureSlot* Material::Slot(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? nullptr : &it->second;
}
void Material::SetTextureOffset(std::string_view n, Vec2 o) {
    auto it = textures_.find(n);
    // Setting an offset or scale first creates a slot with a null texture, so HasTexture can be
    // true while GetTexture returns null.
    if (it == textures_.end()) it = textures_.emplace(std::string(n), TextureSlot{}).first;
    it->second.offset = o;
    ++version_;
}
void Material::SetTextureScale(std::string_view n, Vec2 s) {
    auto it = textures_.find(n);
    if (it == textures_.end()) it = textures_.emplace(std::string(n), TextureSlot{}).first;
    it->second.scale = s;
    ++version_;
}
Vec2 Material::GetTextureOffset(std::string_view n) const {
    const TextureSlot* s = Slot(n);
    return s ? s->offset : Vec2(0, 0);
}
Vec2 Material::GetTextureScale(std::string_view n) const {
    const TextureSlot* s = Slot(n);
    return s ? s->scale : Vec2(1, 1);
}

// Stops at the first problem: the partly filled material is dropped, null is returned, and the
// reason goes to error if the caller gave one.
std::shared_ptr<Material> Material::FromXml(std::string_view xml, std::string_view name, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        if (error) *error = "material " + std::string(name) + ": " + why;
        return nullptr;
    };
    std::string perr;
    XmlDoc doc = XmlDoc::Parse(xml, &perr);
    if (!doc.IsValid()) return fail(perr);
    XmlNode root = doc.Root();
    if (root.Name() != "material") return fail("root element is not <material>");
    const Shader* s = Shader::Find(root.Attr("shader"));
    if (!s) return fail("unknown shader \"" + root.Attr("shader") + "\"");
    auto m = std::make_shared<Material>(s);
    m->name = std::string(name);
    if (root.HasAttr("queue")) {
        int q;
        if (!ParseInt(root.Attr("queue"), q)) return fail("bad queue");
        // Overrides the shader's queue, so 2500 on "Glass" replaces its 3000. A negative value
        // counts as no override in renderQueue().
        m->SetRenderQueue(q);
    }
    for (const XmlNode& n : root.Children()) {
        std::string prop = n.Attr("name");
        std::string value = n.Attr("value");
        if (n.Name() == "color") {
            Color c;
            // Four numbers are tried before three, so alpha may be left out. Writing through &c.r
            // relies on the colour's components lying next to each other in order.
            if (!ParseFloatList(value, &c.r, 4) && !ParseFloatList(value, &c.r, 3)) return fail("bad colour " + prop);
            m->SetColor(prop, c);
        } else if (n.Name() == "float") {
            float f;
            if (!ParseFloat(value, f)) return fail("bad float " + prop);
            m->SetFloat(prop, f);
        } else if (n.Name() == "texture") {
            std::string terr;
            auto t = Assets::Get<Texture>(value, &terr);
            if (!t) return fail("missing texture \"" + value + "\": " + terr);
            // The texture is held by shared pointer, so the material keeps it alive. A repeated
            // name replaces the earlier texture but keeps that slot's offset and scale unless new
            // ones are given.
            m->SetTexture(prop, t);
            Vec2 v;
            if (n.HasAttr("offset") && ParseFloatList(n.Attr("offset"), &v.x, 2)) m->SetTextureOffset(prop, v);
            if (n.HasAttr("scale") && ParseFloatList(n.Attr("scale"), &v.x, 2)) m->SetTextureScale(prop, v);
        } else {
            return fail("unknown element <" + n.Name() + ">");
        }
    }
    return m;
}

}  // namespace eng
