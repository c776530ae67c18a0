/*
 * Turns each effect component's settings into one EffectParams record for the frame. Collect
 * returns false when the settings would have no effect, and the record is then left untouched. The
 * slots a, b, c and samples mean something different for each kind, so a reader has to go by kind
 * first. Limits are applied to the copied values; the component's own fields stay as set.
 */
#include "platform/render/ImageEffects.h"

#include <algorithm>

namespace eng {

QV_COMPONENT(AmbientOcclusion);
QV_COMPONENT(Vignette);
QV_COMPONENT(Bloom);
QV_COMPONENT(Tonemapping);
QV_COMPONENT(ColorGrading);
QV_COMPONENT(GlobalFog);

bool AmbientOcclusion::Collect(EffectParams& o) const {
    if (intensity <= 0 || radius <= 0) return false;
    o.kind = EffectKind::AmbientOcclusion;
    o.samples = std::clamp(sampleCount, 4, 32);
    o.a = radius;
    o.b = intensity;
    return true;
}
bool Vignette::Collect(EffectParams& o) const {
    if (intensity <= 0 && chromaticAberration <= 0) return false;
    o.kind = EffectKind::Vignette;
    o.a = intensity;
    o.b = std::max(smoothness, 0.01f);
    o.c = chromaticAberration;
    return true;
}
bool Bloom::Collect(EffectParams& o) const {
    if (intensity <= 0) return false;
    o.kind = EffectKind::Bloom;
    o.a = threshold;
    o.b = intensity;
    o.c = std::clamp(radius, 1.0f, 16.0f);
    return true;
}
bool Tonemapping::Collect(EffectParams& o) const {
    o.kind = EffectKind::Tonemapping;
    // The mode travels as its number, Reinhard 0 and ACES 1, so reordering the enum changes what
    // is passed on.
    o.a = float(int(mode));
    o.b = std::max(exposure, 0.0f);
    return true;
}
bool ColorGrading::Collect(EffectParams& o) const {
    if (!lookupTexture || contribution <= 0) return false;
    o.kind = EffectKind::ColorGrading;
    o.lut = lookupTexture;
    o.a = std::min(contribution, 1.0f);
    return true;
}
bool GlobalFog::Collect(EffectParams& o) const {
    o.kind = EffectKind::GlobalFog;
    o.a = distanceFog ? 1.0f : 0.0f;
    o.b = heightStart;
    o.c = std::max(heightFalloff, 0.0f);
    return true;
}

std::shared_ptr<Texture2D> ColorGrading::NeutralLookup() {
    auto t = std::make_shared<Texture2D>(256, 16);
    // Steps of 17 spread 0..15 over 0..255 (15 * 17 = 255): b 2, g 5, r 3 puts (51, 85, 34) at
    // texel (35, 5).
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r)
                t->SetPixel32(b * 16 + r, g, Color32{uint8_t(r * 17), uint8_t(g * 17), uint8_t(b * 17), 255});
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = WrapMode::Clamp;
    t->Apply();
    return t;
}

}  // namespace eng
