// The simulated world's broadphase finds the pairs Bullet's own tree broadphase finds, in the same
// order (the order the solver meets contacts in), while boxes rest, drift inside their fattened
// boxes, leave them, jump away, pause long enough to settle among the resting boxes and move again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/backend/bullet/BulletWorld.h"

namespace eng::test {
namespace {

// The overlapping pairs of a broadphase in its cache's order, by proxy id.
std::vector<std::pair<int, int>> Pairs(btBroadphaseInterface& bp) {
    std::vector<std::pair<int, int>> out;
    btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) out.emplace_back(pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid());
    return out;
}

TEST(StepBroadphase, FindsBulletsPairsInBulletsOrder) {
    btDbvtBroadphase bullet;
    std::unique_ptr<btDbvtBroadphase> ours = detail::MakeStepBroadphase();
    btDbvtBroadphase* both[2] = {&bullet, ours.get()};
    std::vector<btBroadphaseProxy*> proxies[2];
    auto add = [&](const btVector3& c, const btVector3& half, int group) {
        for (int k = 0; k < 2; ++k)
            proxies[k].push_back(both[k]->createProxy(c - half, c + half, BOX_SHAPE_PROXYTYPE, nullptr, group, group,
                                                      nullptr));
    };
    // A street of resting boxes, every third on a group of its own (its pairs are found and refused).
    for (int x = 0; x < 24; ++x)
        for (int z = 0; z < 6; ++z)
            add(btVector3(btScalar(x) * 2.5f, 0, btScalar(z) * 2.5f), btVector3(1, 1, 1), (x + z) % 3 == 0 ? 2 : 1);
    const int resting = int(proxies[0].size());
    // Movers: cars of a few speeds along the street, some of them jumping back to its start.
    struct Mover {
        btVector3 at, half, step;
    };
    std::vector<Mover> movers;
    for (int i = 0; i < 12; ++i) {
        const btScalar speed = btScalar(0.01f) * btScalar(1 + (i * 7) % 40);
        movers.push_back({btVector3(btScalar(i % 4) * 3, 1, btScalar(i % 5) * 3), btVector3(2, 1, 1),
                          btVector3(speed, 0, btScalar(i % 3 - 1) * 0.02f)});
        add(movers.back().at, movers.back().half, 1 + i % 2 * 2);
    }
    uint32_t seed = 12345;
    auto jitter = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return btScalar(int(seed >> 16) % 201 - 100) * btScalar(1e-4f);
    };
    size_t mostPairs = 0;
    for (int step = 0; step < 400; ++step) {
        for (size_t i = 0; i < movers.size(); ++i) {
            // Every mover pauses for a few steps now and then: it joins the resting boxes.
            if ((step / 10 + int(i)) % 7 == 0) continue;
            Mover& m = movers[i];
            m.at += m.step + btVector3(jitter(), jitter(), jitter());
            if (m.at.x() > 60 || (step + int(i)) % 97 == 0) m.at.setX(btScalar(i % 4));
            for (int k = 0; k < 2; ++k)
                both[k]->setAabb(proxies[k][size_t(resting) + i], m.at - m.half, m.at + m.half, nullptr);
        }
        ASSERT_EQ(ours->m_newpairs, bullet.m_newpairs) << "step " << step;
        ASSERT_EQ(Pairs(*ours), Pairs(bullet)) << "step " << step;
        for (btDbvtBroadphase* bp : both) bp->calculateOverlappingPairs(nullptr);
        ASSERT_EQ(Pairs(*ours), Pairs(bullet)) << "after the clean-up of step " << step;
        mostPairs = std::max(mostPairs, Pairs(bullet).size());
    }
    EXPECT_GT(mostPairs, 20u) << "the movers met the street";
    EXPECT_GT(bullet.m_sets[1].m_leaves, resting / 2) << "the street went to rest";
    for (int k = 0; k < 2; ++k)
        for (btBroadphaseProxy* p : proxies[k]) both[k]->destroyProxy(p, nullptr);
}

}  // namespace
}  // namespace eng::test
