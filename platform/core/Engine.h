#pragma once
// The engine loop. One Frame: poll input; run 0-5 fixed steps (OnFixedStep, simulation, contact and
// trigger callbacks); OnUpdate; delayed calls; routines; animation; OnLateUpdate; render;
// end-of-frame routines; deferred destruction; streaming work.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace eng {

// A facility plugged into the loop (input, physics, rendering, audio, streaming, ...).
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void PollInput() {}
    // After every component's OnFixedStep: advance the simulation and send its notifications.
    virtual void FixedStep(float dt) { (void)dt; }
    // After the updates and the resumed routines, before the late updates.
    virtual void Animate(float dt) { (void)dt; }
    virtual void Render() {}
    virtual void EndFrame() {}
};

struct EngineConfig;

// Facilities register a factory for their module; a run (or a test) creates them all, in order.
//   QV_ENGINE_MODULE(PhysicsModule, 200, [](const EngineConfig& c) { return std::make_unique<PhysicsModule>(c); });
struct ModuleFactory {
    std::string name;
    int order = 0;  // input 100, physics 200, audio 300, render 400, ui 450, streaming 500
    std::function<std::unique_ptr<EngineModule>(const EngineConfig&)> make;
};
class ModuleRegistry {
public:
    static bool Add(ModuleFactory f);
    static std::vector<ModuleFactory> All();  // sorted by order
};
#define QV_ENGINE_MODULE(name, order, ...) \
    static const bool qv_module_##name [[maybe_unused]] = ::eng::ModuleRegistry::Add({#name, order, __VA_ARGS__})

struct EngineConfig {
    bool headless = false;
    bool development = false;
    float fixedStep = 1.0f / 60.0f;
    int maxStepsPerFrame = 5;
    // Headless runs use a manual real clock advanced by each frame's time.
    bool manualClock = false;
    // The renderer: "gl", "null" (draws nothing, records what would be drawn), or empty for GL
    // unless the environment says QV_RENDER=null.
    std::string render;
};

class Engine {
public:
    explicit Engine(const EngineConfig& config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current() { return current_; }

    World& world() { return *world_; }
    const EngineConfig& config() const { return config_; }

    // Modules are not owned; they run in the order added.
    void AddModule(EngineModule* m);
    void RemoveModule(EngineModule* m);
    // Creates and adds every registered module (owned by the engine, freed before the world).
    void CreateRegisteredModules();
    template <class T>
    T* FindModule() const {
        for (EngineModule* m : modules_)
            if (T* t = dynamic_cast<T*>(m)) return t;
        return nullptr;
    }

    // One frame of realDt seconds (with a manual clock the clock advances by realDt first).
    void Frame(float realDt);
    int StepsLastFrame() const { return stepsLastFrame_; }
    int64_t TotalSteps() const { return totalSteps_; }
    ManualClock* manualClock() { return manual_.get(); }

    void SetAppPaused(bool paused);
    void SetAppFocus(bool focused);
    void RequestQuit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

private:
    static inline Engine* current_ = nullptr;
    EngineConfig config_;
    std::unique_ptr<ManualClock> manual_;
    std::unique_ptr<World> world_;
    std::vector<EngineModule*> modules_;
    std::vector<std::unique_ptr<EngineModule>> owned_;
    double accumulator_ = 0;
    double fixedTime_ = 0;
    int stepsLastFrame_ = 0;
    int64_t totalSteps_ = 0;
    bool quit_ = false;
};

}  // namespace eng
