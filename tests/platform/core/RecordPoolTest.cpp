// The record pool behind scene objects, transforms and components.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/RecordPool.h"
#include "platform/core/World.h"
#include "support/TestWorld.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QV_TEST_ASAN 1
#endif

using namespace eng;

namespace {

struct Block {
    uint8_t* p;
    size_t size;
    uint8_t mark;
};

void Fill(const Block& b) { std::memset(b.p, b.mark, std::max<size_t>(b.size, 1)); }
bool Intact(const Block& b) {
    for (size_t i = 0; i < std::max<size_t>(b.size, 1); ++i)
        if (b.p[i] != b.mark) return false;
    return true;
}

TEST(RecordPoolTest, BlocksOfEverySizeAreAlignedAndKeepTheirContents) {
    // Every size up to past the largest pooled one, many of each so several slabs are carved:
    // a block that overlapped another, or ran past its slab, would have its bytes overwritten.
    RecordPool pool;
    std::vector<Block> blocks;
    uint8_t mark = 1;
    for (size_t size : {size_t(0), size_t(1), size_t(8), size_t(15), size_t(16), size_t(17), size_t(100), size_t(152),
                        size_t(336), size_t(1000), RecordPool::kLargest, RecordPool::kLargest + 1, size_t(5000)})
        for (int i = 0; i < 300; ++i) {
            Block b{static_cast<uint8_t*>(pool.Allocate(size)), size, mark++};
            if (mark == 0) mark = 1;
            ASSERT_NE(b.p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b.p) % RecordPool::kGranule, 0u) << size;
            Fill(b);
            blocks.push_back(b);
        }
    for (const Block& b : blocks) ASSERT_TRUE(Intact(b)) << "block of " << b.size << " bytes overwritten";

    // Given back and asked for again, the same blocks serve: the pool does not grow.
    const size_t held = pool.SlabBytes();
    EXPECT_GT(held, 0u);
    for (const Block& b : blocks) pool.Free(b.p, b.size);
    for (Block& b : blocks) {
        b.p = static_cast<uint8_t*>(pool.Allocate(b.size));
        Fill(b);
    }
    for (const Block& b : blocks) ASSERT_TRUE(Intact(b)) << "block of " << b.size << " bytes handed out twice";
    EXPECT_EQ(pool.SlabBytes(), held);
    for (const Block& b : blocks) pool.Free(b.p, b.size);
}

#ifdef QV_TEST_ASAN
TEST(RecordPoolTest, FreeBlocksArePoisonedUntilHandedOutAgain) {
    RecordPool pool;
    auto* p = static_cast<char*>(pool.Allocate(100));
    EXPECT_FALSE(__asan_region_is_poisoned(p, 100));
    pool.Free(p, 100);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 99));
    // Slab space not handed out yet is poisoned too, and so is the tail of a block past the size
    // asked for: a record that writes past its end is caught even though its block is larger.
    auto* q = static_cast<char*>(pool.Allocate(100));
    EXPECT_EQ(q, p);
    EXPECT_FALSE(__asan_region_is_poisoned(q, 100));
    EXPECT_TRUE(__asan_address_is_poisoned(q + 100));
    EXPECT_TRUE(__asan_address_is_poisoned(q + 112));
    EXPECT_TRUE(__asan_address_is_poisoned(q + RecordPool::BlockSize(100)));
    pool.Free(q, 100);
}
#endif

// Objects with components of very different sizes come and go; each record goes back with its
// own type's size (a component bigger than the largest pooled block included).
class Small : public Component {};
QV_COMPONENT(Small);
class Big : public Component {
public:
    char payload[3000] = {};
};
QV_COMPONENT(Big);

TEST(RecordPoolTest, ObjectsAndComponentsOfAnySizeComeAndGo) {
    test::TestWorld tw;
    World& w = tw.world();
    const size_t before = w.ObjectCount();
    std::vector<Ref<Component>> comps;
    for (int round = 0; round < 3; ++round) {
        std::vector<SceneObject*> made;
        for (int i = 0; i < 200; ++i) {
            SceneObject* o = w.CreateObject("Item");
            comps.push_back(o->AddComponent<Small>());
            if (i % 3 == 0) {
                Big* b = o->AddComponent<Big>();
                b->payload[2999] = char(i);
                comps.push_back(b);
            }
            made.push_back(o);
        }
        for (size_t i = 0; i < made.size(); ++i) {
            if (Big* b = made[i]->GetComponent<Big>()) {
                EXPECT_EQ(b->payload[2999], char(i));
            }
        }
        for (SceneObject* o : made) w.Destroy(o);
        tw.Step();
        for (const Ref<Component>& c : comps) EXPECT_FALSE(c);
        comps.clear();
        EXPECT_EQ(w.ObjectCount(), before);
    }
}

}  // namespace
