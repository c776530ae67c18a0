// The race animations of the content: the count-down loads the race early and finishes at its
// end; the finish shows a win or a loss by "isWon" and finishes too. The events reach the race
// through the relay on the clone, which removes the clone when it finishes.
#include <gtest/gtest.h>

#include <memory>

#include "ai/RQ_RaceAnim.h"
#include "platform/animation/Animator.h"
#include "support/AnimatedContent.h"

using namespace eng;

namespace {

// What the events called, kept outside the clone (its Finish removes it).
using Heard = std::vector<std::pair<std::string, float>>;  // name, game seconds since creation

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

// A clone of the template with the receiver of its events.
SceneObject* Make(test::AnimatedContent& c, const char* name) {
    SceneObject* o = c.Clone(name);
    EXPECT_TRUE(o->GetComponent<RQ_RaceAnim>());
    o->AddComponent<RaceEvents>();
    return o;
}

TEST(RaceAnimationContent, TheCountDownLoadsTheRaceEarlyAndFinishesAtItsEnd) {
    test::AnimatedContent rw;
    SceneObject* o = Make(rw, "RaceStart");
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
    EXPECT_FALSE(clone.get());
}

TEST(RaceAnimationContent, TheFinishShowsWinOrLossByIsWon) {
    test::AnimatedContent rw;
    for (int won : {1, -1}) {
        SCOPED_TRACE(won);
        SceneObject* o = Make(rw, "RaceFinish");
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
