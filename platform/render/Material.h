#pragma once
// Shaders and materials. The shaders are our own small set, known by name:
//   "Standard"          lit: _Main colour x _MainTex, _Mettalic, _Gloss, _Emission
//   "Car/DamageTint"    Standard plus the body's damage kept in the vertex colours: red mixes
//                       toward _ScratchColor (scrapes), green darkens toward _BurnColor (burns)
//   "Glass"             lit and transparent: _Main alpha is the opacity
//   "Emissive"          Standard whose _Emission glows at _EmissionStrength
//   "Car/Window"        a car's pane, lit and transparent: _Tint is the glass colour, _Main
//                       alpha its opacity; _Main red shows cracks, green a smashed pane
//   "Car/Light"         a lamp lens: _LampColor glows at _Main red (the brightness) x
//                       _EmissionStrength; _Main green marks a broken lamp
//   "Car/LightOverlay"  a lamp's glow, unlit and transparent: _Main colour, its alpha the
//                       brightness, soft toward the silhouette
//   "Fx/Glow"           a flame or a force field, unlit and transparent: _Tint colour at the
//                       brightness in _Main red (0 is invisible), stronger toward the silhouette
//                       when _Rim is 1
//   "Unlit"             _Main x _MainTex, no lighting (fog applies)
//   "UI"                _Main x _MainTex x vertex colour, no lighting, no fog, transparent
//   "Particles"         vertex colour x _MainTex (round soft spot without a texture), transparent
//   "Overlay/Diff", "Overlay/Norm", "Overlay/DiffNorm"
//                       G-buffer overlays for command lists: the first colour target takes the
//                       surface colour (_Main x _MainTex), the normal (from the mesh), or both in
//                       two targets at once
// Properties are named colours, floats and textures (a texture slot has an offset and a scale).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace eng {

enum class ShaderKind {
    Standard, DamageTint, Glass, Emissive, Unlit, UI, Particles, OverlayDiff, OverlayNorm, OverlayBoth,
    CarWindow, CarLight, CarLightOverlay, FxGlow
};

class Shader {
public:
    std::string name;
    ShaderKind kind = ShaderKind::Standard;
    int renderQueue = 2000;  // 2000 opaque, 3000 transparent
    bool lit = true;
    bool transparent = false;

    // null for an unknown name.
    static const Shader* Find(std::string_view name);
    static const Shader* Standard();
    static const std::vector<const Shader*>& All();
};

struct TextureSlot {
    std::shared_ptr<Texture> texture;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
};

class Material {
public:
    explicit Material(const Shader* shader = nullptr);
    // A copy with its own properties ("(Instance)" is not added: callers name copies).
    Material(const Material& other);
    Material& operator=(const Material& other);

    std::string name;

    const Shader* shader() const { return shader_; }
    void SetShader(const Shader* s);
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue; }
    void SetRenderQueue(int q) { renderQueue_ = q; ++version_; }

    bool HasColor(std::string_view n) const { return colors_.find(n) != colors_.end(); }
    bool HasFloat(std::string_view n) const { return floats_.find(n) != floats_.end(); }
    bool HasTexture(std::string_view n) const { return textures_.find(n) != textures_.end(); }
    bool HasProperty(std::string_view n) const { return HasColor(n) || HasFloat(n) || HasTexture(n); }

    void SetColor(std::string_view n, Color c);
    // White when unset.
    Color GetColor(std::string_view n) const;
    void SetFloat(std::string_view n, float v);
    // 0 when unset.
    float GetFloat(std::string_view n) const;
    void SetTexture(std::string_view n, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view n) const;
    void SetTextureOffset(std::string_view n, Vec2 o);
    void SetTextureScale(std::string_view n, Vec2 s);
    Vec2 GetTextureOffset(std::string_view n) const;
    Vec2 GetTextureScale(std::string_view n) const;
    const TextureSlot* Slot(std::string_view n) const;

    // Shorthands for "_Main" and "_MainTex".
    Color color() const { return GetColor("_Main"); }
    void SetColor(Color c) { SetColor("_Main", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    // Bumped on every change.
    uint32_t Version() const { return version_; }

    // Reads a material description:
    //   <material shader="Standard" queue="2000">
    //     <color name="_Main" value="1 0.5 0.5 1"/> <float name="_Gloss" value="0.8"/>
    //     <texture name="_MainTex" value="Checker" offset="0 0" scale="8 8"/>
    //   </material>
    // Textures are texture assets by name. Null with *error on a bad text or unknown shader.
    static std::shared_ptr<Material> FromXml(std::string_view xml, std::string_view name, std::string* error);

private:
    const Shader* shader_;
    int renderQueue_ = -1;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, TextureSlot, std::less<>> textures_;
    uint32_t version_ = 1;
};

}  // namespace eng
