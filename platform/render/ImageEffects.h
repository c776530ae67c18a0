#pragma once
// Image effects: components on a camera's object that post-process its picture, in component
// order. Each switches with its enabled flag.
#include <memory>

#include "platform/core/Object.h"
#include "platform/render/Texture.h"

namespace eng {

enum class EffectKind { AmbientOcclusion, Vignette, Bloom, Tonemapping, ColorGrading, GlobalFog };

struct EffectParams {
    EffectKind kind = EffectKind::Vignette;
    float a = 0, b = 0, c = 0, d = 0;
    int samples = 0;
    std::shared_ptr<Texture> lut;
};

class ImageEffect : public Component {
public:
    // The effect's pass for this frame; false when it has nothing to do.
    virtual bool Collect(EffectParams& out) const = 0;
    // Needs the camera's depth.
    virtual bool NeedsDepth() const { return false; }
};

// Darkens creases and corners from the depth buffer.
class AmbientOcclusion : public ImageEffect {
public:
    int sampleCount = 8;  // 4..32
    float radius = 0.5f;  // metres
    float intensity = 1;
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("sampleCount", &AmbientOcclusion::sampleCount);
        f.Add("radius", &AmbientOcclusion::radius);
        f.Add("intensity", &AmbientOcclusion::intensity);
    }
    bool Collect(EffectParams& o) const override;
    bool NeedsDepth() const override { return true; }
};

// Darker corners; chromatic aberration splits the colours toward the edges.
class Vignette : public ImageEffect {
public:
    float intensity = 0.35f;
    float smoothness = 0.5f;
    float chromaticAberration = 0;  // pixels of split at the corners
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("intensity", &Vignette::intensity);
        f.Add("smoothness", &Vignette::smoothness);
        f.Add("chromaticAberration", &Vignette::chromaticAberration);
    }
    bool Collect(EffectParams& o) const override;
};

class Bloom : public ImageEffect {
public:
    float threshold = 0.9f;
    float intensity = 0.5f;
    float radius = 4;  // pixels of blur
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("threshold", &Bloom::threshold);
        f.Add("intensity", &Bloom::intensity);
        f.Add("radius", &Bloom::radius);
    }
    bool Collect(EffectParams& o) const override;
};

enum class TonemapMode { Reinhard, ACES };
QV_ENUM_NAMES(TonemapMode, "Reinhard", "ACES")

class Tonemapping : public ImageEffect {
public:
    TonemapMode mode = TonemapMode::ACES;
    float exposure = 1;
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("mode", &Tonemapping::mode);
        f.Add("exposure", &Tonemapping::exposure);
    }
    bool Collect(EffectParams& o) const override;
};

// Colour lookup through a table texture: 16 slices of 16 x 16 side by side (256 x 16), red along
// x within a slice, green along y, blue picks the slice.
class ColorGrading : public ImageEffect {
public:
    std::shared_ptr<Texture> lookupTexture;
    float contribution = 1;
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("lookupTexture", &ColorGrading::lookupTexture);
        f.Add("contribution", &ColorGrading::contribution);
    }
    bool Collect(EffectParams& o) const override;
    // The identity table (grading through it changes nothing).
    static std::shared_ptr<class Texture2D> NeutralLookup();
};

// Fog over the finished picture from the depth buffer, with the scene's fog settings, thinning
// with height above heightStart when heightFalloff > 0.
class GlobalFog : public ImageEffect {
public:
    bool distanceFog = true;
    float heightStart = 0;
    float heightFalloff = 0;
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("distanceFog", &GlobalFog::distanceFog);
        f.Add("heightStart", &GlobalFog::heightStart);
        f.Add("heightFalloff", &GlobalFog::heightFalloff);
    }
    bool Collect(EffectParams& o) const override;
    bool NeedsDepth() const override { return true; }
};

}  // namespace eng
