#pragma once
// Lights and the scene-wide lighting settings (ambient colour, fog, sky).
#include <vector>

#include "platform/core/Object.h"

namespace eng {

enum class LightType { Directional, Point, Spot };
QV_ENUM_NAMES(LightType, "Directional", "Point", "Spot")
enum class LightShadows { None, Hard, Soft };
QV_ENUM_NAMES(LightShadows, "None", "Hard", "Soft")

// Directional lights shine along the object's forward axis; spot lights too, within spotAngle
// (full cone, degrees). Point and spot lights reach `range` metres.
class Light : public Component {
public:
    ~Light() override;
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    // Only the brightest directional light casts shadows (one shadow map).
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    float shadowBias = 0.05f;
    int cullingMask = -1;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("type", &Light::type);
        f.Add("color", &Light::color);
        f.Add("intensity", &Light::intensity);
        f.Add("range", &Light::range);
        f.Add("spotAngle", &Light::spotAngle);
        f.Add("shadows", &Light::shadows);
        f.Add("shadowStrength", &Light::shadowStrength);
        f.Add("shadowBias", &Light::shadowBias);
        f.Add("cullingMask", &Light::cullingMask);
    }
    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<Light*>& Active();
    // Its object's world, for a light that has been enabled (the lights' list holds only those).
    const World* EnabledWorld() const { return world_; }

private:
    void Unregister();
    int index_ = -1;
    const World* world_ = nullptr;  // kept from the first enable: objects stay in their world
};

enum class FogMode { Linear, Exponential, ExponentialSquared };
QV_ENUM_NAMES(FogMode, "Linear", "Exponential", "ExponentialSquared")
enum class SkyMode { Color, Gradient };
QV_ENUM_NAMES(SkyMode, "Color", "Gradient")

struct RenderSettings {
    static inline Color ambientLight{0.2f, 0.2f, 0.22f, 1};
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float fogDensity = 0.01f;
    static inline float fogStartDistance = 0;
    static inline float fogEndDistance = 300;
    static inline SkyMode skyMode = SkyMode::Gradient;
    static inline Color skyColor{0.35f, 0.55f, 0.85f, 1};
    static inline Color horizonColor{0.75f, 0.82f, 0.9f, 1};
    static inline Color groundColor{0.3f, 0.28f, 0.25f, 1};
    // Back to the values above.
    static void Reset();
};

// A scene's lighting settings as content: applied to RenderSettings when enabled.
class Environment : public Component {
public:
    Color ambientLight = RenderSettings::ambientLight;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor = RenderSettings::fogColor;
    float fogDensity = 0.01f;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    SkyMode skyMode = SkyMode::Gradient;
    Color skyColor = RenderSettings::skyColor;
    Color horizonColor = RenderSettings::horizonColor;
    Color groundColor = RenderSettings::groundColor;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("ambientLight", &Environment::ambientLight);
        f.Add("fog", &Environment::fog);
        f.Add("fogMode", &Environment::fogMode);
        f.Add("fogColor", &Environment::fogColor);
        f.Add("fogDensity", &Environment::fogDensity);
        f.Add("fogStartDistance", &Environment::fogStartDistance);
        f.Add("fogEndDistance", &Environment::fogEndDistance);
        f.Add("skyMode", &Environment::skyMode);
        f.Add("skyColor", &Environment::skyColor);
        f.Add("horizonColor", &Environment::horizonColor);
        f.Add("groundColor", &Environment::groundColor);
    }
    void OnEnable() override { Apply(); }
    void Apply() const;
};

}  // namespace eng
