#pragma once
// Draws every GRenderer into the G-buffer of each deferred camera: one command list per camera,
// run just before lighting and refilled each time the camera is about to render the system.
//
// Mended against the first design: re-enabling the system attaches its kept lists again (they
// were detached on disable and would otherwise never draw); cameras that were destroyed are
// forgotten; and a system whose object has no mesh renderer (the one the scene root makes) is
// driven by the cameras' pre-render hook, since no camera would ever notify it otherwise.
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandList.h"

class GRendererSystem : public eng::Component {
public:
    GRendererSystem();
    ~GRendererSystem() override;

    static inline eng::Ref<GRendererSystem> cur;

    struct Entry {
        eng::Ref<eng::Camera> camera;
        std::shared_ptr<eng::CommandList> buffer;
        bool attached = false;
    };
    // One command list per camera the system has served.
    std::vector<Entry> m_Cameras;
    // G-buffer 0 (surface colour) and 2 (normals), drawn at once.
    eng::RenderTargetId mrt[2] = {eng::RenderTargetId(eng::TargetKind::GBuffer0),
                                  eng::RenderTargetId(eng::TargetKind::GBuffer2)};

    static void Describe(eng::Fields& f) { eng::Component::Describe(f); }

    // Editor set-up: a world-sized, invisible triangle so that the object is never culled.
    void Init();
    // A camera is about to render this system (Camera::current()).
    void OnWillRenderObject() override;
    // The command list of a camera, or null.
    const eng::CommandList* BufferFor(const eng::Camera* c) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Serve(eng::Camera& cam);
    void Fill(eng::CommandList& cl);
    void Prune();
    bool UsesHook() const;
    int hook_ = 0;
};
