#pragma once
// What UI graphics turn into and what the render facility's UI passes draw: textured, coloured
// quads in world space (which is screen or camera-target pixels on screen-space canvases), batched
// by texture and material in drawing order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class Texture;
class Material;

struct UiVertex {
    Vec3 pos;
    Vec2 uv;
    Color32 color;
};

// A run of triangles sharing texture and material. The texture takes the place of the material's
// main texture (a null one leaves the material's own: plain white when it has none); a null
// material is the default UI material (the "UI" shader in white, depth-tested in the world).
struct UiDrawCmd {
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Material> material;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class UiDrawList {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCmd> cmds;
    // Quads added, one per graphic or glyph.
    int quadCount = 0;
    // Given once the contents are final: a number no other contents of any list have had. The
    // builder keeps it while the contents stay the same from frame to frame, so a backend may keep
    // what it uploaded of them. 0 (what every change through the members below leaves): uploaded
    // each time the list is drawn.
    uint64_t stamp = 0;

    void Clear();
    void Stamp();
    // Draws runs of the same texture and material together where nothing drawn between them
    // covers any of the same area in x and y. For lists drawn flat (x and y are the target's
    // pixels) without a depth test, where the picture stays the same; not for lists in the world.
    void JoinRuns();
    bool Empty() const { return indices.empty(); }
    // Corners in the order bottom-left, top-left, top-right, bottom-right (world space); uv
    // is x, y, width, height in the texture (v up).
    void AddQuad(const Vec3 corners[4], const Vec4& uv, Color32 color, const std::shared_ptr<Texture>& texture,
                 const std::shared_ptr<Material>& material);
    // The four vertices AddQuad makes of a quad.
    static void QuadVertices(const Vec3 corners[4], const Vec4& uv, Color32 color, UiVertex out[4]);
    // Quads whose vertices were made by QuadVertices (four each, in order), as AddQuad adds them.
    void AddQuads(const UiVertex* vertices, size_t quads, const std::shared_ptr<Texture>& texture,
                  const std::shared_ptr<Material>& material);
    // Triangles given by their own vertices and indices into them.
    void AddTriangles(const std::vector<UiVertex>& verts, const std::vector<uint32_t>& tris,
                      const std::shared_ptr<Texture>& texture, const std::shared_ptr<Material>& material);
};

}  // namespace eng
