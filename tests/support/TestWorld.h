#pragma once
// A world for tests: an engine on a manual clock, a temporary preference store, nothing else
// unless asked (add the modules a test needs, or all registered ones).
#include <memory>

#include "platform/core/Engine.h"
#include "platform/prefs/Prefs.h"

namespace eng::test {

class TestWorld {
public:
    explicit TestWorld(bool allModules = false, EngineConfig cfg = HeadlessConfig()) {
        Prefs::OpenTemporary();
        engine_ = std::make_unique<Engine>(cfg);
        if (allModules) engine_->CreateRegisteredModules();
    }
    ~TestWorld() {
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

private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace eng::test
