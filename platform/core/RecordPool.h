#pragma once
// Storage for the engine's small records (scene objects, transforms, components). Pools and
// spawners destroy and create objects every frame; their records come in a few sizes, so each size
// keeps a free list of blocks carved from large slabs. A new record takes the block the last freed
// one of its size gave back (still in cache), and a free is a push: no search of the general
// allocator's bins and no merging with cold neighbours. Slabs are kept for reuse, never given back.
// Blocks are whole cache lines, line-aligned: a record's first line holds what the lifecycle
// reads, so a record untouched for a long time costs one miss to destroy, not two.
//
// Game thread only, like the handle table the same records live in.
//
// Under the address sanitizer free blocks (and slab space not handed out yet, and the tail of a
// block past the size asked for) are poisoned, so a stray read of a freed block is reported until
// the block is reused; the engine's records then
// bypass the pool altogether (UsedForRecords() is false), because reuse of the last freed block
// would hide a use after free that the sanitizer's own quarantine catches.
#include <cstddef>

namespace eng {

class RecordPool {
public:
    static constexpr size_t kGranule = 64;   // block sizes are multiples of this, and so aligned
    static constexpr size_t kLargest = 1024; // larger records go to the general allocator
    static constexpr size_t kSlabBytes = size_t(64) << 10;

    RecordPool() = default;
    ~RecordPool();
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A block of at least size bytes, aligned to kGranule; size 0 counts as 1.
    void* Allocate(size_t size);
    // The bytes of the block a record of size bytes gets (size up to kLargest).
    static constexpr size_t BlockSize(size_t size) { return size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule; }
    // Gives back a block of Allocate(size) with the same size.
    void Free(void* p, size_t size) noexcept;

    // Bytes held in slabs (handed out or free).
    size_t SlabBytes() const { return slabCount_ * kSlabBytes; }

    // The pool behind EngineObject's operator new and delete (never destroyed, so records freed
    // during static destruction still find it).
    static RecordPool& Records();
    static constexpr bool UsedForRecords() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

private:
    static constexpr size_t kClasses = kLargest / kGranule;
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        char* next = nullptr;  // unused space of the class's newest slab
        char* end = nullptr;
    };
    char* NewSlab();
    SizeClass classes_[kClasses];
    char** slabs_ = nullptr;
    size_t slabCount_ = 0;
    size_t slabCapacity_ = 0;
};

}  // namespace eng
