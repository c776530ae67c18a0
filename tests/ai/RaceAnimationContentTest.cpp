// The race animations of the content: the count-down loads the race early and finishes at its
// end; the finish shows a win or a loss by "isWon" and finishes too.
#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "support/AnimatedContent.h"

using namespace eng;

namespace {

struct RaceEvents : Component {
    std::vector<std::pair<std::string, float>> heard;  // name, game seconds since creation
    float t = 0;
    void OnCreate() override {
        for (const char* n : {"StartLoadLevel", "Finish"}) Calls().Add(n, [this, n] { heard.push_back({n, t}); });
    }
    void OnUpdate() override { t += Time::DeltaTime(); }
};

// A clone of the template with the receiver of its events.
SceneObject* Make(test::AnimatedContent& c, const char* name) {
    SceneObject* o = c.Clone(name);
    o->AddComponent<RaceEvents>();
    return o;
}

TEST(RaceAnimationContent, TheCountDownLoadsTheRaceEarlyAndFinishesAtItsEnd) {
    test::AnimatedContent rw;
    SceneObject* o = Make(rw, "RaceStart");
    RaceEvents* ev = o->GetComponent<RaceEvents>();
    SceneObject* three = o->transform()->Find("Banner/Three")->object();
    SceneObject* go = o->transform()->Find("Banner/Go")->object();
    rw.Seconds(0.6f);
    ASSERT_EQ(ev->heard.size(), 1u);
    EXPECT_EQ(ev->heard[0].first, "StartLoadLevel");
    EXPECT_LT(ev->heard[0].second, 0.5f) << "early";
    EXPECT_TRUE(three->activeSelf());
    EXPECT_FALSE(go->activeSelf());
    rw.Seconds(2.6f);
    EXPECT_FALSE(three->activeSelf());
    EXPECT_TRUE(go->activeSelf());
    rw.Seconds(1);
    ASSERT_EQ(ev->heard.size(), 2u);
    EXPECT_EQ(ev->heard[1].first, "Finish");
    EXPECT_GT(ev->heard[1].second, 3.4f) << "at the end";
}

TEST(RaceAnimationContent, TheFinishShowsWinOrLossByIsWon) {
    test::AnimatedContent rw;
    for (int won : {1, -1}) {
        SCOPED_TRACE(won);
        SceneObject* o = Make(rw, "RaceFinish");
        Animator* a = o->GetComponent<Animator>();
        a->SetInteger("isWon", won);
        rw.Seconds(1);
        EXPECT_EQ(o->transform()->Find("Panel/Won")->object()->activeSelf(), won == 1);
        EXPECT_EQ(o->transform()->Find("Panel/Lost")->object()->activeSelf(), won == -1);
        rw.Seconds(2.5f);
        auto& h = o->GetComponent<RaceEvents>()->heard;
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].first, "Finish");
    }
}

}  // namespace
