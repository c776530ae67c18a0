#pragma once
// A world for tests: an engine on a manual clock, a temporary preference store, nothing else
// unless asked (add the modules a test needs, or all registered ones; whole-game runs that need
// no picture take them all with the null renderer).
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Render.h"

namespace eng::test {

class TestWorld {
public:
    enum class Renderer { Default, Null };

    explicit TestWorld(bool allModules = false, EngineConfig cfg = HeadlessConfig(), Renderer renderer = Renderer::Default) {
        Prefs::OpenTemporary();
        engine_ = std::make_unique<Engine>(cfg);
        if (!allModules) return;
        if (renderer == Renderer::Default) {
            engine_->CreateRegisteredModules();
            return;
        }
        for (const ModuleFactory& f : ModuleRegistry::All()) {
            std::unique_ptr<EngineModule> m;
            if (f.name == "RenderModule") m = std::make_unique<RenderModule>(cfg, RenderOptions{RenderBackend::Null});
            else m = f.make(cfg);
            if (!m) continue;
            engine_->AddModule(m.get());
            modules_.push_back(std::move(m));
        }
    }
    ~TestWorld() {
        // The world goes first (its components may talk to the facilities), then the facilities.
        engine_->world().Clear();
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) engine_->RemoveModule(it->get());
        while (!modules_.empty()) modules_.pop_back();
        engine_.reset();
        Prefs::Close();
    }
    static EngineConfig HeadlessConfig() {
        EngineConfig c;
        c.headless = true;
        c.manualClock = true;
        return c;
    }
    Engine& engine() { return *engine_; }
    World& world() { return engine_->world(); }
    // Runs n frames of dt seconds each.
    void Step(int n = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine_->Frame(dt);
    }
    // Steps frames until pred holds (true) or maxFrames have passed (false).
    template <class P>
    bool StepUntil(P pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step(1);
        }
        return pred();
    }

private:
    std::unique_ptr<Engine> engine_;
    std::vector<std::unique_ptr<EngineModule>> modules_;  // taken with the null renderer
};

}  // namespace eng::test
