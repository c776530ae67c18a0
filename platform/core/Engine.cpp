#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/FrameProfile.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

// Adds the time of its scope to the active profile under name (nothing without a profile).
class ProfileScope {
public:
    template <class Name>
    explicit ProfileScope(Name&& name) {
        if (!FrameProfile::active) return;
        name_ = std::string(name());
        t0_ = std::chrono::steady_clock::now();
    }
    ~ProfileScope() {
        if (FrameProfile* p = FrameProfile::active; p && !name_.empty())
            p->seconds[name_] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::string name_;
    std::chrono::steady_clock::time_point t0_;
};

// A module's type name for the profile, worked out once per type: a profiled frame asks for it in
// every phase of every module, and demangling is slow.
const std::string& ProfileName(const EngineModule& m) {
    thread_local std::unordered_map<std::type_index, std::string> names;
    auto [it, added] = names.try_emplace(std::type_index(typeid(m)));
    if (added) it->second = DemangledName(typeid(m));
    return it->second;
}

}  // namespace

const char* FramePhaseName(FramePhase phase) {
    static const char* const names[kFramePhaseCount] = {"Input",      "FixedStep", "Update",  "Animation",
                                                        "LateUpdate", "Render",    "Overlay", "EndOfFrame"};
    return names[size_t(phase)];
}

void EngineModule::RunPhase(FramePhase phase) {
    for (auto& work : work_[size_t(phase)]) work();
}

Engine::Engine(const EngineConfig& config) : config_(config) {
    if (config_.manualClock) manual_ = std::make_unique<ManualClock>();
    Time::Reset(manual_.get());
    Time::fixedStep_ = config_.fixedStep;
    world_ = std::make_unique<World>();
    World::current_ = world_.get();
    current_ = this;
}

namespace {
std::vector<ModuleFactory>& Factories() {
    static std::vector<ModuleFactory> f;
    return f;
}
}  // namespace

bool ModuleRegistry::Add(ModuleFactory f) {
    Factories().push_back(std::move(f));
    return true;
}

std::vector<ModuleFactory> ModuleRegistry::All() {
    auto v = Factories();
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return v;
}

void Engine::CreateRegisteredModules() {
    for (auto& f : ModuleRegistry::All()) {
        auto m = f.make(config_);
        if (!m) continue;
        AddModule(m.get());
        owned_.push_back(std::move(m));
    }
}

Engine::~Engine() {
    // The objects go first (their components may talk to the facilities), then the facilities
    // (which may still unhook from the world), then the world itself.
    world_->Clear();
    modules_.clear();
    while (!owned_.empty()) owned_.pop_back();
    world_.reset();
    if (current_ == this) current_ = nullptr;
    Time::Reset(nullptr);
}

void Engine::AddModule(EngineModule* m) {
    if (std::find(modules_.begin(), modules_.end(), m) == modules_.end()) modules_.push_back(m);
}
void Engine::RemoveModule(EngineModule* m) { modules_.erase(std::remove(modules_.begin(), modules_.end(), m), modules_.end()); }

void Engine::RunPhase(FramePhase phase) {
    // By index: a module's work may add or remove modules. A facility that fails in one phase is
    // logged; the frame goes on with the rest.
    for (size_t i = 0; i < modules_.size(); ++i) {
        EngineModule* m = modules_[i];
        ProfileScope timed([m] { return ProfileName(*m); });
        try {
            m->RunPhase(phase);
        } catch (...) {
            Log::Error(std::string(FramePhaseName(phase)) + " of " + DemangledName(typeid(*m)) + " failed: " +
                       Log::CurrentExceptionText());
        }
    }
}

void Engine::Frame(float realDt) {
    if (realDt < 0) realDt = 0;
    if (manual_) manual_->Advance(realDt);
    ++Time::frame_;
    Time::unscaledDelta_ = realDt;
    World& w = *world_;

    RunPhase(FramePhase::Input);
    w.RunStarts();

    // Fixed steps: at most maxStepsPerFrame; time beyond that is dropped, and the game clock
    // never runs ahead of the physics by more than the part of a step still to come.
    const double fs = config_.fixedStep;
    double prevGame = Time::game_;
    accumulator_ += double(realDt) * Time::scale_;
    int n = int(std::floor(accumulator_ / fs + 1e-7));
    if (n > config_.maxStepsPerFrame) {
        n = config_.maxStepsPerFrame;
        accumulator_ = n * fs;
    }
    stepsLastFrame_ = n;
    for (int i = 0; i < n; ++i) {
        fixedTime_ += fs;
        accumulator_ -= fs;
        Time::game_ = fixedTime_;
        Time::inFixedStep_ = true;
        w.RunStarts();
        {
            ProfileScope timed([] { return "components: fixed step"; });
            w.RunFixedStep();
        }
        RunPhase(FramePhase::FixedStep);
        Time::inFixedStep_ = false;
        ++totalSteps_;
    }
    if (accumulator_ < 0) accumulator_ = 0;
    Time::game_ = fixedTime_ + accumulator_;
    Time::delta_ = float(Time::game_ - prevGame);

    w.RunStarts();
    {
        ProfileScope timed([] { return "components: update"; });
        w.RunUpdate();
        w.RunDelayedCalls();
        w.RunRoutines(false);
    }
    RunPhase(FramePhase::Update);
    RunPhase(FramePhase::Animation);
    {
        ProfileScope timed([] { return "components: late update"; });
        w.RunLateUpdate();
    }
    RunPhase(FramePhase::LateUpdate);
    RunPhase(FramePhase::Render);
    RunPhase(FramePhase::Overlay);
    w.RunRoutines(true);
    w.RunDestroys();
    RunPhase(FramePhase::EndOfFrame);
}

void Engine::SetAppPaused(bool paused) { world_->SendAppPause(paused); }
void Engine::SetAppFocus(bool focused) { world_->SendAppFocus(focused); }

}  // namespace eng
