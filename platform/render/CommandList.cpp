/*
 * Records drawing work as a sequence of commands and draws nothing itself. Each recording method
 * fills a Command with its op and the fields that op needs, then appends it, so commands() returns
 * them in call order. Fields an op does not use keep their defaults, so a reader must check op
 * before trusting the others.
 */
#include "platform/render/CommandList.h"

namespace eng {

std::string RenderTargetId::Label() const {
    switch (kind) {
    case TargetKind::None: return "None";
    case TargetKind::CameraTarget: return "CameraTarget";
    case TargetKind::GBuffer0: return "GBuffer0";
    case TargetKind::GBuffer1: return "GBuffer1";
    case TargetKind::GBuffer2: return "GBuffer2";
    case TargetKind::GBuffer3: return "GBuffer3";
    case TargetKind::Temporary: return name;
    // A texture target without a texture still gets a label, so no null pointer is followed.
    case TargetKind::Texture: return texture ? "RT:" + texture->name : "RT:null";
    }
    // Reached only by a kind cast from an integer outside the enum.
    return "?";
}

// The size is stored as given, so -1 stays a marker to be resolved when the list runs. The name is
// what ties this command to later uses and to the release.
void CommandList::GetTemporaryRT(const std::string& id, int width, int height) {
    Command c;
    c.op = Op::GetTemporaryRT;
    c.dst = RenderTargetId::Temp(id);
    c.width = width;
    c.height = height;
    commands_.push_back(std::move(c));
}
void CommandList::ReleaseTemporaryRT(const std::string& id) {
    Command c;
    c.op = Op::ReleaseTemporaryRT;
    c.dst = RenderTargetId::Temp(id);
    commands_.push_back(std::move(c));
}
void CommandList::Blit(const RenderTargetId& src, const RenderTargetId& dst) {
    Command c;
    c.op = Op::Blit;
    c.src = src;
    c.dst = dst;
    commands_.push_back(std::move(c));
}
void CommandList::SetRenderTarget(const RenderTargetId& color, const RenderTargetId& depth) {
    // Wraps the single colour in a vector, so both overloads record the same op.
    SetRenderTarget(std::vector<RenderTargetId>{color}, depth);
}
void CommandList::SetRenderTarget(const std::vector<RenderTargetId>& colors, const RenderTargetId& depth) {
    Command c;
    c.op = Op::SetRenderTargets;
    c.colors = colors;
    // Extra targets are dropped from the end: six colours keep the first four.
    if (c.colors.size() > 4) c.colors.resize(4);
    c.depth = depth;
    commands_.push_back(std::move(c));
}
void CommandList::ClearRenderTarget(bool depth, bool color, Color col) {
    Command c;
    c.op = Op::ClearRenderTarget;
    c.clearDepth = depth;
    c.clearColor = color;
    c.color = col;
    commands_.push_back(std::move(c));
}
void CommandList::DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material,
                           int subMesh) {
    // Nothing is recorded without both, so size() does not grow and each recorded draw has a mesh
    // and a material. The command shares ownership of them until it is cleared.
    if (!mesh || !material) return;
    Command c;
    c.op = Op::DrawMesh;
    c.mesh = std::move(mesh);
    c.material = std::move(material);
    c.matrix = matrix;
    c.subMesh = subMesh;
    commands_.push_back(std::move(c));
}

}  // namespace eng
