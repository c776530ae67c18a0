// Player 1 on foot in the city, on the keyboard: up the kerb of a block's sidewalk, and off the
// quay into the harbour, waking at the hospital nearest to where they fell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/RQ_SpawnPos.h"
#include "frame/RQ_WaterSettings.h"
#include "scenarios/OnFootSceneSupport.h"

namespace eng::test {

using But = RQ_InputControl::But;

// The city's sidewalks stand 0.15 m above the road, their sides the kerbs.
constexpr float kKerb = 0.15f;

TEST(CityOnFoot, TheWalkerStepsUpTheKerbOntoTheSidewalk) {
    OnFootScene s("City");
    s.StopTraffic();
    // On the road of the middle north-south street, facing the kerb of the block east of it
    // (its sidewalk starts at x = 7).
    RQ_PlayerControl* p = s.Player({3, 0, -80}, 90);
    ASSERT_NE(p, nullptr);
    const float live = p->live();
    EXPECT_NEAR(p->transform()->position().y, 0, 0.03f);
    s.Key(But::Human_Up, true);
    float last = p->transform()->position().y, maxUp = 0;
    bool sawRoad = false, sawSidewalk = false;
    for (int i = 0; i < 60 * 12 && p->transform()->position().x < 12; ++i) {
        s.tw.Step(1);
        const Vec3 at = p->transform()->position();
        maxUp = std::max(maxUp, at.y - last);
        last = at.y;
        if (at.x < 6.5f) {
            sawRoad = true;
            ASSERT_NEAR(at.y, 0, 0.03f) << at.x;
        } else if (at.x > 8) {
            sawSidewalk = true;
            ASSERT_NEAR(at.y, kKerb, 0.03f) << at.x;
        }
    }
    s.Key(But::Human_Up, false);
    // Up a few centimetres a step, never stopped by the kerb nor thrown off the feet by it.
    EXPECT_TRUE(sawRoad);
    EXPECT_TRUE(sawSidewalk);
    EXPECT_GE(p->transform()->position().x, 12);
    EXPECT_NEAR(p->transform()->position().z, -80, 0.3f);
    EXPECT_LE(maxUp, 0.03f + 1e-4f);
    EXPECT_FALSE(p->ragdoll->isRagdolled);
    EXPECT_EQ(p->live(), live);
    s.tw.Step(20);
    EXPECT_TRUE(p->isCanMove());
    EXPECT_FALSE(p->physics->isFly());
}

TEST(CityOnFoot, OffTheQuayIntoTheHarbourAndBackAtTheNearestHospital) {
    OnFootScene s("City");
    s.StopTraffic();
    // The harbour's water plane sets the height below which a body has fallen out of the world.
    ASSERT_NE(RQ_WaterSettings::me.get(), nullptr);
    EXPECT_FLOAT_EQ(RQ_WaterSettings::y, -1.5f);
    EXPECT_FLOAT_EQ(RQ_WaterSettings::fallDown, -3.5f);
    // On the east outer sidewalk, facing the quay edge 4 m away (x = 612).
    RQ_PlayerControl* p = s.Player({608, kKerb, -100}, 90);
    ASSERT_NE(p, nullptr);
    p->MinusLive(p->body_pos, 30, nullptr);
    ASSERT_LT(p->live(), 100);
    ASSERT_GT(p->live(), 0);
    // The city's two hospitals; the one nearer to the fall is not the first one made, so
    // taking any marker but the nearest shows.
    std::vector<RQ_SpawnPos*> hospitals;
    for (const auto& r : RQ_SpawnPos::instances)
        if (RQ_SpawnPos* h = r.get(); h && h->type == RQ_SpawnPos::Type::Hospital) hospitals.push_back(h);
    ASSERT_EQ(hospitals.size(), 2u);
    const Vec3 fallAt{612, 0, -100};
    RQ_SpawnPos* nearest = *std::min_element(hospitals.begin(), hospitals.end(), [&](RQ_SpawnPos* a, RQ_SpawnPos* b) {
        return FlatDistance(a->transform()->position(), fallAt) < FlatDistance(b->transform()->position(), fallAt);
    });
    ASSERT_NE(nearest, hospitals.front());
    const Vec3 door = nearest->transform()->position();

    s.Key(But::Human_Up, true);
    Vec3 lowest = p->transform()->position(), wentOver{};
    bool over = false;
    ASSERT_TRUE(s.StepUntil([&] {
        const Vec3 at = p->transform()->position();
        if (!over && at.y < 0) {  // over the edge: the player lets go of the key
            over = true;
            wentOver = at;
            s.Key(But::Human_Up, false);
        }
        if (at.y < lowest.y) lowest = at;
        return p->live() == 100;
    }, 60 * 8)) << "stopped at " << p->transform()->position().x << " " << p->transform()->position().y;
    // Over the edge of the quay, down past the water surface to the fall height (not as far as
    // the harbour floor), and straight to the door of the nearest hospital.
    ASSERT_TRUE(over);
    EXPECT_GT(wentOver.x, 611.5f);
    EXPECT_LT(lowest.y, RQ_WaterSettings::fallDown + 0.5f);
    EXPECT_GT(lowest.y, -8);
    EXPECT_LT(FlatDistance(p->transform()->position(), door), 0.1f);
    EXPECT_NEAR(p->transform()->position().y, door.y, 0.05f);
    EXPECT_GT(Vec3::Dot(p->transform()->forward(), nearest->transform()->forward()), 0.99f);
    EXPECT_EQ(p->parent_control.get(), nullptr);
    // Standing on the hospital's sidewalk, ready to walk on.
    s.tw.Step(60);
    EXPECT_NEAR(p->transform()->position().y, door.y, 0.03f);
    EXPECT_LT(FlatDistance(p->transform()->position(), door), 0.1f);
    EXPECT_TRUE(p->isCanMove());
    EXPECT_EQ(s.player->current.get(), p);
}

}  // namespace eng::test
