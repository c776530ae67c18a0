// A crowd of 100 people of the game: the animation pass (two layers, 20 bones each) with their
// skinning matrices, against one whole frame of the same scene with and without animation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/animation/AnimationModule.h"
#include "platform/animation/Animator.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {

using namespace eng;

// 100 people on a 10 x 10 grid in front of a camera (null renderer): half walk, half run, every
// third holds a pistol on the arms layer.
class Crowd {
public:
    Crowd() {
        EngineConfig cfg;
        cfg.headless = true;
        cfg.manualClock = true;
        engine_ = std::make_unique<Engine>(cfg);
        Layers::Load(App::ContentDir() + "/layers.xml");
        RenderOptions o;
        o.backend = RenderBackend::Null;
        o.visibleWindow = false;
        render_ = std::make_unique<RenderModule>(cfg, o);
        engine_->AddModule(&anim_);
        engine_->AddModule(render_.get());
        World& w = engine_->world();
        SceneObject* cam = w.CreateObject("Camera");
        cam->transform()->SetPosition({0, 12, -25});
        cam->transform()->LookAt(Vec3{0, 0, 10});
        cam->AddComponent<Camera>();
        SceneObject* person = Content::Template(w, "Person");
        for (int i = 0; i < 100; ++i) {
            SceneObject* p = w.Clone(person, Vec3{float(i % 10) * 2 - 9, 0, float(i / 10) * 2}, Quat::Identity());
            Animator* a = p->GetComponent<Animator>();
            a->SetFloat("up", i % 2 ? 1.1f : 5.0f);
            if (i % 3 == 0) a->SetBool("Gun", true);
            animators.push_back(a);
            skins.push_back(p->GetComponentInChildren<SkinnedMeshRenderer>());
        }
        for (int f = 0; f < 30; ++f) engine_->Frame(1 / 60.0f);
    }
    ~Crowd() {
        engine_->world().Clear();
        engine_->RemoveModule(render_.get());
        engine_->RemoveModule(&anim_);
        render_.reset();
        engine_.reset();
    }
    Engine& engine() { return *engine_; }
    void Animate(bool on) {
        for (Animator* a : animators) a->SetEnabled(on);
    }

    std::vector<Animator*> animators;
    std::vector<SkinnedMeshRenderer*> skins;

private:
    std::unique_ptr<Engine> engine_;
    AnimationModule anim_;
    std::unique_ptr<RenderModule> render_;
};

// What the people cost the CPU per frame: the pass over 100 animators and their bone matrices.
void BM_CrowdAnimationAndSkinning(benchmark::State& state) {
    Crowd c;
    size_t bones = 0;
    for (auto _ : state) {
        int n = Animator::EvaluateAll(1 / 60.0f);
        for (SkinnedMeshRenderer* s : c.skins) bones += s->BoneMatrices().size();
        benchmark::DoNotOptimize(n);
    }
    benchmark::DoNotOptimize(bones);
    state.counters["people"] = double(c.animators.size());
    state.counters["us_per_person"] =
        benchmark::Counter(double(state.iterations()) * double(c.animators.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdAnimationAndSkinning)->Unit(benchmark::kMillisecond);

// One whole frame of the same scene (updates, the pass, the null renderer's culling and draws).
void BM_CrowdFrame(benchmark::State& state) {
    Crowd c;
    c.Animate(state.range(0) != 0);
    for (int f = 0; f < 5; ++f) c.engine().Frame(1 / 60.0f);
    for (auto _ : state) c.engine().Frame(1 / 60.0f);
    state.SetLabel(state.range(0) ? "animated" : "not animated");
}
BENCHMARK(BM_CrowdFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
