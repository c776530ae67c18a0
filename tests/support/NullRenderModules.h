#pragma once
// Every registered facility of a test world, with the null renderer in place of GL: it records
// what it would draw, so long headless runs cost only the simulation. Tear down with Release
// before the world goes (the objects first, then the facilities).
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Render.h"

namespace eng::test {

class NullRenderModules {
public:
    explicit NullRenderModules(Engine& e) : engine_(e) {
        for (const ModuleFactory& f : ModuleRegistry::All()) {
            std::unique_ptr<EngineModule> m;
            if (f.name == "RenderModule") {
                RenderOptions o;
                o.backend = RenderBackend::Null;
                o.visibleWindow = false;
                m = std::make_unique<RenderModule>(e.config(), o);
            } else {
                m = f.make(e.config());
            }
            if (!m) continue;
            e.AddModule(m.get());
            modules_.push_back(std::move(m));
        }
    }
    ~NullRenderModules() { Release(); }
    void Release() {
        if (modules_.empty()) return;
        engine_.world().Clear();
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) engine_.RemoveModule(it->get());
        while (!modules_.empty()) modules_.pop_back();
    }

private:
    Engine& engine_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
};

}  // namespace eng::test
