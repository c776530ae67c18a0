/*
 * Keeps the list of enabled lights and the one set of scene-wide lighting values. A light joins
 * the list when enabled and leaves it when disabled or destroyed, remembering its position in
 * between. An Environment copies its fields over the static RenderSettings when enabled, so the
 * latest one applied wins, and disabling it restores nothing.
 */
#include "platform/render/Light.h"

namespace eng {

QV_COMPONENT(Light);
QV_COMPONENT(Environment);

namespace {
std::vector<Light*>& Registry() {
    static std::vector<Light*> r;
    return r;
}
}  // namespace

Light::~Light() { Unregister(); }
void Light::OnEnable() {
    if (index_ >= 0) return;
    world_ = object()->world();
    index_ = int(Registry().size());
    Registry().push_back(this);
}
void Light::OnDisable() { Unregister(); }
void Light::Unregister() {
    // The destructor calls this again after OnDisable; the -1 makes the second call do nothing.
    if (index_ < 0) return;
    auto& r = Registry();
    r.erase(r.begin() + index_);
    // Erasing keeps the order, so later lights move down one: removing 1 of 0..3 turns 2 and 3
    // into 1 and 2.
    for (size_t i = size_t(index_); i < r.size(); ++i) r[i]->index_ = int(i);
    index_ = -1;
}
const std::vector<Light*>& Light::Active() { return Registry(); }

void RenderSettings::Reset() {
    ambientLight = {0.2f, 0.2f, 0.22f, 1};
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogDensity = 0.01f;
    fogStartDistance = 0;
    fogEndDistance = 300;
    skyMode = SkyMode::Gradient;
    skyColor = {0.35f, 0.55f, 0.85f, 1};
    horizonColor = {0.75f, 0.82f, 0.9f, 1};
    groundColor = {0.3f, 0.28f, 0.25f, 1};
}

void Environment::Apply() const {
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::fog = fog;
    RenderSettings::fogMode = fogMode;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogDensity = fogDensity;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    RenderSettings::skyMode = skyMode;
    RenderSettings::skyColor = skyColor;
    RenderSettings::horizonColor = horizonColor;
    RenderSettings::groundColor = groundColor;
}

}  // namespace eng
