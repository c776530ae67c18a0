// The race animations of the content: the count-down loads the race early and finishes at its
// end; the finish shows a win or a loss by "isWon" and finishes too.
#include <gtest/gtest.h>

#include <memory>

#include "ai/RQ_RaceAnim.h"
#include "platform/animation/AnimationModule.h"
#include "platform/animation/Animator.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// What the animation's events called, kept outside the clone: its Finish removes it.
using Heard = std::vector<std::pair<std::string, float>>;  // name, game seconds since creation

// Hears the events through the race's relay on the clone, which calls the race back.
struct RaceEvents : Component {
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    float t = 0;
    void OnCreate() override {
        RQ_RaceAnim* relay = object()->GetComponent<RQ_RaceAnim>();
        if (!relay) return;
        relay->StartLoadCallBack = [this, h = heard] { h->push_back({"StartLoadLevel", t}); };
        relay->FinishAnimCallBack = [this, h = heard](RQ_InputControl*) { h->push_back({"Finish", t}); };
    }
    void OnUpdate() override { t += Time::DeltaTime(); }
};

struct RaceWorld {
    RaceWorld() { tw.engine().AddModule(&anim); }
    ~RaceWorld() { tw.engine().RemoveModule(&anim); }
    SceneObject* Make(const char* name) {
        LogCapture log;
        SceneObject* t = Content::Template(tw.world(), name);
        EXPECT_TRUE(t);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        SceneObject* o = tw.world().Clone(t);
        EXPECT_TRUE(o->GetComponent<RQ_RaceAnim>());
        o->AddComponent<RaceEvents>();
        return o;
    }
    void Seconds(float s) { tw.Step(int(std::lround(s * 60)), 1.0f / 60); }
    test::TestWorld tw;
    AnimationModule anim;
};

TEST(RaceAnimationContent, TheCountDownLoadsTheRaceEarlyAndFinishesAtItsEnd) {
    RaceWorld rw;
    SceneObject* o = rw.Make("RaceStart");
    std::shared_ptr<Heard> heard = o->GetComponent<RaceEvents>()->heard;
    Ref<SceneObject> clone(o);
    SceneObject* three = o->transform()->Find("Banner/Three")->object();
    SceneObject* go = o->transform()->Find("Banner/Go")->object();
    rw.Seconds(0.6f);
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ((*heard)[0].first, "StartLoadLevel");
    EXPECT_LT((*heard)[0].second, 0.5f) << "early";
    EXPECT_TRUE(three->activeSelf());
    EXPECT_FALSE(go->activeSelf());
    rw.Seconds(2.6f);
    EXPECT_FALSE(three->activeSelf());
    EXPECT_TRUE(go->activeSelf());
    rw.Seconds(1);
    ASSERT_EQ(heard->size(), 2u);
    EXPECT_EQ((*heard)[1].first, "Finish");
    EXPECT_GT((*heard)[1].second, 3.4f) << "at the end";
    // The race's relay on the clone removes it when it finishes.
    EXPECT_FALSE(clone.get());
}

TEST(RaceAnimationContent, TheFinishShowsWinOrLossByIsWon) {
    RaceWorld rw;
    for (int won : {1, -1}) {
        SCOPED_TRACE(won);
        SceneObject* o = rw.Make("RaceFinish");
        std::shared_ptr<Heard> heard = o->GetComponent<RaceEvents>()->heard;
        Animator* a = o->GetComponent<Animator>();
        a->SetInteger("isWon", won);
        rw.Seconds(1);
        EXPECT_EQ(o->transform()->Find("Panel/Won")->object()->activeSelf(), won == 1);
        EXPECT_EQ(o->transform()->Find("Panel/Lost")->object()->activeSelf(), won == -1);
        rw.Seconds(2.5f);
        ASSERT_EQ(heard->size(), 1u);
        EXPECT_EQ((*heard)[0].first, "Finish");
    }
}

}  // namespace
