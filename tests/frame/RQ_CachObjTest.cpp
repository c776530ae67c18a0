// The object pool.
#include <gtest/gtest.h>

#include "frame/RQ_CachObj.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Empty components that serve as marks: AllByTypeReturnToCach picks its entries by component type.
struct AmmoBox : Component {};
struct Rocket : Component {};

// Gives each test a fresh world with one template per mark; the pool itself is made by the first
// call of RQ_CachObj::me().
struct RQ_CachObjTest : ::testing::Test {
    test::TestWorld tw;
    SceneObject* boxTpl = nullptr;
    SceneObject* rocketTpl = nullptr;
    void SetUp() override {
        boxTpl = tw.world().CreateTemplate("AmmoBox");
        boxTpl->AddComponent<AmmoBox>();
        rocketTpl = tw.world().CreateTemplate("Rocket");
        rocketTpl->AddComponent<Rocket>();
    }
};

}  // namespace

TEST_F(RQ_CachObjTest, ReturnedObjectComesBackActiveAtItsOldPose) {
    RQ_CachObj* pool = RQ_CachObj::me();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->object()->name, "CachObj");
    EXPECT_EQ(RQ_CachObj::me(), pool);
    SceneObject* a = pool->Get({3, 4, 5}, Quat::Euler(0, 30, 0), boxTpl);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->parent(), pool->transform());
    SceneObject* b = pool->Get(boxTpl);  // the first is in use: a second instance
    EXPECT_NE(a, b);
    // Moved while in use: the later Get without a pose leaves the object here, not at the (3, 4,
    // 5) it was first given.
    a->transform()->SetPosition({7, 8, 9});
    // Entries stand in the order they were made, so items[0] is the one holding a.
    pool->items[0]->ReturnToCach();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool->Get(boxTpl), a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->position(), Vec3(7, 8, 9));
    EXPECT_EQ(pool->items.size(), 2u);
}

TEST_F(RQ_CachObjTest, AllByTypeFreesOnlyUsedEntriesCarryingTheType) {
    RQ_CachObj* pool = RQ_CachObj::me();
    SceneObject* b1 = pool->Get(boxTpl);
    SceneObject* b2 = pool->Get(boxTpl);
    SceneObject* r1 = pool->Get(rocketTpl);
    SceneObject* b3 = pool->Get(boxTpl);
    pool->items[3]->ReturnToCach();  // b3 free already
    pool->AllByTypeReturnToCach<AmmoBox>();
    EXPECT_FALSE(pool->items[0]->isUsed);
    EXPECT_FALSE(pool->items[1]->isUsed);
    // The rocket's entry lies between box entries, so the sweep has to pass over it and still go
    // on.
    EXPECT_TRUE(pool->items[2]->isUsed);
    EXPECT_FALSE(b1->activeSelf());
    EXPECT_FALSE(b2->activeSelf());
    EXPECT_TRUE(r1->activeSelf());
    EXPECT_FALSE(b3->activeSelf());
}

TEST_F(RQ_CachObjTest, AdoptingTwiceLogsAndKeepsOneEntry) {
    RQ_CachObj* pool = RQ_CachObj::me();
    SceneObject* loose = tw.world().CreateObject("Box");
    loose->transform()->SetPosition({1, 2, 3});
    LogCapture log;
    // Despite the name, handing in a loose object does not free it: it becomes a used entry filed
    // under boxTpl, active and at its world position, with the pool as its parent. Only the
    // entry's own ReturnToCach makes it available.
    RQ_CachObj::Item* it = pool->ReturnToCach(loose, boxTpl);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->isUsed);
    EXPECT_TRUE(loose->activeSelf());
    EXPECT_EQ(loose->transform()->parent(), pool->transform());
    EXPECT_EQ(loose->transform()->position(), Vec3(1, 2, 3));
    // A second entry for the same object could let Get hand it to two users at once, so the
    // existing entry is returned and an error logged.
    EXPECT_EQ(pool->ReturnToCach(loose, boxTpl), it);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Already exists in CachObj Box"));
    EXPECT_EQ(pool->items.size(), 1u);
    it->ReturnToCach();
    EXPECT_EQ(pool->Get(boxTpl), loose);
}

TEST_F(RQ_CachObjTest, AnObjectDestroyedByItsUserIsDroppedFromThePool) {
    RQ_CachObj* pool = RQ_CachObj::me();
    SceneObject* a = pool->Get(boxTpl);
    tw.world().Destroy(a);
    // The step lets the destruction take effect, which leaves the pool's entry pointing at a dead
    // object.
    tw.Step();
    pool->AllByTypeReturnToCach<AmmoBox>();  // must not touch the freed object
    EXPECT_TRUE(pool->items.empty());
    SceneObject* b = pool->Get(boxTpl);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pool->items.size(), 1u);
    // Destroying the pool makes a new one on the next use.
    tw.world().Destroy(pool->object());
    tw.Step();
    // me() must notice that the old pool is gone and build an empty one rather than return a dead
    // pointer.
    RQ_CachObj* again = RQ_CachObj::me();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->items.empty());
}
