#include "platform/render/UiDrawList.h"

namespace eng {

void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    cmds.clear();
    quadCount = 0;
}

namespace {
void StartCmd(std::vector<UiDrawCmd>& cmds, size_t firstIndex, const std::shared_ptr<Texture>& texture,
              const std::shared_ptr<Material>& material) {
    if (!cmds.empty() && cmds.back().texture == texture && cmds.back().material == material) return;
    UiDrawCmd c;
    c.texture = texture;
    c.material = material;
    c.firstIndex = uint32_t(firstIndex);
    cmds.push_back(std::move(c));
}
}  // namespace

void UiDrawList::AddTriangles(const std::vector<UiVertex>& verts, const std::vector<uint32_t>& tris,
                              const std::shared_ptr<Texture>& texture, const std::shared_ptr<Material>& material) {
    if (tris.empty()) return;
    StartCmd(cmds, indices.size(), texture, material);
    uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    for (uint32_t i : tris) indices.push_back(base + i);
    cmds.back().indexCount += uint32_t(tris.size());
}

void UiDrawList::AddQuad(const Vec3 corners[4], const Vec4& uv, Color32 color, const std::shared_ptr<Texture>& texture,
                         const std::shared_ptr<Material>& material) {
    StartCmd(cmds, indices.size(), texture, material);
    uint32_t base = uint32_t(vertices.size());
    const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.y + uv.w}, {uv.x + uv.z, uv.y + uv.w}, {uv.x + uv.z, uv.y}};
    for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    cmds.back().indexCount += 6;
    ++quadCount;
}

}  // namespace eng
