/*
 * Creates the two shared UI materials on first request, registers each as an asset under its name,
 * and reads the depth-test switch back from a material.
 */
#include "platform/ui/UiMaterials.h"

#include "platform/core/Assets.h"
#include "platform/render/Material.h"

namespace eng::ui {

namespace {
std::shared_ptr<Material> Make(const char* name, bool depthTest) {
    auto m = std::make_shared<Material>(Shader::Find("UI"));
    m->name = name;
    m->SetFloat(UiMaterials::kZTest, depthTest ? 1.0f : 0.0f);
    Assets::Add<Material>(name, m);
    return m;
}
}  // namespace

std::shared_ptr<Material> UiMaterials::Default() {
    static std::shared_ptr<Material> m = Make("UI/Default", true);
    return m;
}

std::shared_ptr<Material> UiMaterials::NoDepthTest() {
    static std::shared_ptr<Material> m = Make("UI/NoZTest", false);
    return m;
}

// A material without the float counts as depth-tested; only a stored 0 turns the test off.
bool UiMaterials::DepthTest(const Material* m) {
    if (!m || !m->HasFloat(kZTest)) return true;
    return m->GetFloat(kZTest) != 0.0f;
}

}  // namespace eng::ui
