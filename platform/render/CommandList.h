#pragma once
// Command lists: recorded drawing work a camera runs at a fixed point of its frame (today: just
// before the deferred lighting pass). Targets name the camera's G-buffer, its own target, a
// temporary render texture by name or a render texture asset.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace eng {

enum class CameraEvent { BeforeLighting };

enum class TargetKind { None, CameraTarget, GBuffer0, GBuffer1, GBuffer2, GBuffer3, Temporary, Texture };

struct RenderTargetId {
    TargetKind kind = TargetKind::None;
    std::string name;                      // Temporary
    std::shared_ptr<RenderTexture> texture;  // Texture

    RenderTargetId() = default;
    RenderTargetId(TargetKind k) : kind(k) {}
    static RenderTargetId Temp(std::string n) {
        RenderTargetId r(TargetKind::Temporary);
        r.name = std::move(n);
        return r;
    }
    static RenderTargetId Of(std::shared_ptr<RenderTexture> t) {
        RenderTargetId r(TargetKind::Texture);
        r.texture = std::move(t);
        return r;
    }
    static RenderTargetId GBuffer(int i) { return RenderTargetId(TargetKind(int(TargetKind::GBuffer0) + i)); }
    std::string Label() const;
};

class CommandList {
public:
    enum class Op { GetTemporaryRT, ReleaseTemporaryRT, Blit, SetRenderTargets, ClearRenderTarget, DrawMesh };
    struct Command {
        Op op = Op::DrawMesh;
        RenderTargetId src, dst;
        std::vector<RenderTargetId> colors;  // SetRenderTargets
        RenderTargetId depth;                // SetRenderTargets
        int width = -1, height = -1;         // GetTemporaryRT; -1: the camera's pixel size
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
        Mat4 matrix;
        int subMesh = 0;
        bool clearDepth = false, clearColor = false;
        Color color;
    };

    explicit CommandList(std::string name = {}) : name(std::move(name)) {}
    std::string name;

    void Clear() { commands_.clear(); }
    // Size -1 means the camera's pixel size.
    void GetTemporaryRT(const std::string& id, int width = -1, int height = -1);
    void ReleaseTemporaryRT(const std::string& id);
    // Copies the colour of src into dst (scaled to dst's size).
    void Blit(const RenderTargetId& src, const RenderTargetId& dst);
    void SetRenderTarget(const RenderTargetId& color, const RenderTargetId& depth);
    // Up to four colour targets written at once (fragment outputs 0, 1, ...).
    void SetRenderTarget(const std::vector<RenderTargetId>& colors, const RenderTargetId& depth);
    void ClearRenderTarget(bool depth, bool color, Color c);
    void DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material, int subMesh = 0);

    const std::vector<Command>& commands() const { return commands_; }
    size_t size() const { return commands_.size(); }

private:
    std::vector<Command> commands_;
};

}  // namespace eng
