#pragma once
// A test world with a render module of a chosen backend and small screen (on the null backend,
// one that records its draws unless told not to: these tests read what was drawn).
#include <cstdlib>
#include <memory>

#include "platform/core/Log.h"
#include "platform/mesh/MeshGen.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Render.h"
#include "support/TestWorld.h"

namespace eng::test {

class RenderWorld {
public:
    explicit RenderWorld(RenderBackend backend, int w = 160, int h = 120, bool keepRecords = true) {
        RenderOptions o;
        o.backend = backend;
        o.width = w;
        o.height = h;
        o.visibleWindow = false;
        o.keepRecords = keepRecords;
        module_ = std::make_unique<RenderModule>(tw_.engine().config(), o);
        tw_.engine().AddModule(module_.get());
        RenderSettings::Reset();
    }
    ~RenderWorld() {
        tw_.engine().RemoveModule(module_.get());
        module_.reset();
        // Tests change the engine's lighting and quality statics: back to the defaults on every path.
        RenderSettings::Reset();
        QualitySettings::Reset();
    }
    World& world() { return tw_.world(); }
    RenderModule& module() { return *module_; }
    void Step(int n = 1) { tw_.Step(n); }

    Camera* AddCamera(const char* name, Vec3 pos, Vec3 lookAt) {
        SceneObject* o = world().CreateObject(name);
        o->transform()->SetPosition(pos);
        o->transform()->LookAt(lookAt);
        return o->AddComponent<Camera>();
    }
    // A camera that clears to a solid colour (black unless told).
    Camera* AddClearCamera(const char* name, Vec3 pos, Vec3 lookAt, Color background = Color::Black()) {
        Camera* c = AddCamera(name, pos, lookAt);
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }
    MeshRenderer* AddMesh(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vec3 pos = {}) {
        SceneObject* o = world().CreateObject(name);
        o->transform()->SetPosition(pos);
        o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
        MeshRenderer* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(mat));
        return r;
    }
    static std::shared_ptr<Material> Flat(const char* shader, Color c) {
        auto m = std::make_shared<Material>(Shader::Find(shader));
        m->SetColor("_Main", c);
        return m;
    }

    // The screen pixel at (x, y), rows from the bottom.
    Color32 ScreenPixel(int x, int y) {
        std::vector<Color32> px;
        int w = 0, h = 0;
        if (!Render::ReadScreen(px, w, h) || x < 0 || y < 0 || x >= w || y >= h) return Color32{0, 0, 0, 0};
        return px[size_t(y) * w + x];
    }

private:
    TestWorld tw_;
    std::unique_ptr<RenderModule> module_;
};

inline float Luma(Color32 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
// Colours equal within tol per channel (alpha ignored).
inline bool Near(Color32 a, Color32 b, int tol = 6) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace eng::test

// GL tests skip (with a reason) where no GL context can be had.
#define SKIP_WITHOUT_GL(rw) \
    if ((rw).module().IsNull()) GTEST_SKIP() << "no GL context here"
