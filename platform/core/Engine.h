#pragma once
// The engine loop. One Frame runs the frame phases in order:
//   Input       the facilities read the devices; then every new component's OnStart
//   FixedStep   0-5 times: every component's OnFixedStep, then the simulation and its notifications
//   Update      OnUpdate, delayed calls and routines, then the facilities' update work
//   Animation   poses from the animation state
//   LateUpdate  every component's OnLateUpdate, then the work that follows the frame's final poses
//               (the UI's layout and draw lists, the sound sources' places)
//   Render      every camera
//   Overlay     what draws over the cameras' pictures (screen canvases), then the frame is shown
//   EndOfFrame  end-of-frame routines, deferred destruction, then the facilities' end-of-frame work
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace eng {

enum class FramePhase { Input, FixedStep, Update, Animation, LateUpdate, Render, Overlay, EndOfFrame };
inline constexpr int kFramePhaseCount = 8;
const char* FramePhaseName(FramePhase phase);

// A facility plugged into the loop (input, physics, rendering, audio, UI, ...). It subscribes its
// work to the phases it takes part in; within a phase the engine runs the modules in the order
// they were added, and one module's work in the order it subscribed.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // This module's work of one phase (the engine calls it; tests and benchmarks may too).
    void RunPhase(FramePhase phase);
    bool TakesPart(FramePhase phase) const { return !work_[size_t(phase)].empty(); }

protected:
    // Work in the fixed-step phase reads the step from Time::FixedStep().
    void On(FramePhase phase, std::function<void()> work) { work_[size_t(phase)].push_back(std::move(work)); }

private:
    std::array<std::vector<std::function<void()>>, kFramePhaseCount> work_;
};

struct EngineConfig;

// Facilities register a factory for their module; a run (or a test) creates them all, in the order
// of their names (no module relies on another's work within a phase).
//   QV_ENGINE_MODULE(PhysicsModule, [](const EngineConfig& c) { return std::make_unique<PhysicsModule>(c); });
struct ModuleFactory {
    std::string name;
    std::function<std::unique_ptr<EngineModule>(const EngineConfig&)> make;
};
class ModuleRegistry {
public:
    static bool Add(ModuleFactory f);
    static std::vector<ModuleFactory> All();  // sorted by name
};
#define QV_ENGINE_MODULE(name, ...) \
    static const bool qv_module_##name [[maybe_unused]] = ::eng::ModuleRegistry::Add({#name, __VA_ARGS__})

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
    void RunPhase(FramePhase phase);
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
