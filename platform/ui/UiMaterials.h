#pragma once
// Materials of UI graphics. Both use the "UI" shader (_Main x _MainTex x vertex colour, no
// lighting, transparent). World-space canvases are depth-tested against the scene unless the
// material's float "_ZTest" is 0; screen-space canvases never are.
#include <memory>

namespace eng {
class Material;
}

namespace eng::ui {

struct UiMaterials {
    static constexpr const char* kZTest = "_ZTest";
    // Shared instances (named "UI/Default" and "UI/NoZTest").
    static std::shared_ptr<Material> Default();
    static std::shared_ptr<Material> NoDepthTest();
    // A null material counts as the default one.
    static bool DepthTest(const Material* m);
};

}  // namespace eng::ui
