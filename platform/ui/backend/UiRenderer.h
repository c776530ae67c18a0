#pragma once
// Draws UI draw lists through the rendering layer's public pieces: for every target (the screen,
// or a camera's target for camera canvases) a hidden orthographic camera looks at a far-away
// stretch of world where one mesh per canvas holds that canvas's quads (a sub-mesh per texture
// run). The camera keeps what the target shows (clear "Nothing") and draws over it after the
// cameras it follows. World-space canvases are meshes at their own place in the world, drawn by
// every camera that sees their layer.
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/ui/UiDrawList.h"

namespace eng {
class Camera;
class Material;
class Mesh;
class MeshRenderer;
class RenderTexture;
class SceneObject;
class Texture;
class World;
}  // namespace eng

namespace eng::ui::backend {

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();

    // A frame's work: call Begin, then Add for each canvas in drawing order, then End.
    void Begin(World& w);
    // Screen-space lists: pixels of the target's viewport (x, y, width, height); cameraDepth is
    // the depth of the camera it draws after (overlays use +infinity: after every camera).
    void AddScreen(const std::shared_ptr<RenderTexture>& target, Vec4 viewport, Vec4 cameraRect, float cameraDepth,
                   const UiDrawList& list);
    // A world-space list on a layer.
    void AddWorld(int layer, const UiDrawList& list);
    void End();

    int canvasesDrawn() const { return drawn_; }
    // The cameras and objects it keeps (all under one root object).
    SceneObject* root() const;

private:
    struct Target;
    struct Slot;
    Slot& TakeSlot(int layer);
    void Fill(Slot& s, const UiDrawList& list, Vec3 offset, float z);
    std::shared_ptr<Material> MaterialFor(const std::shared_ptr<Material>& base, const std::shared_ptr<Texture>& tex);

    World* world_ = nullptr;
    Ref<SceneObject> root_;
    std::vector<std::unique_ptr<Target>> targets_;
    std::vector<std::unique_ptr<Slot>> slots_;
    size_t slotsUsed_ = 0;
    int drawn_ = 0;
    struct MatKey;
    struct MatEntry;
    std::vector<std::unique_ptr<MatEntry>> mats_;
};

}  // namespace eng::ui::backend
