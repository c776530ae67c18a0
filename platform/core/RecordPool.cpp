/*
 * Serves blocks by size class: Allocate pops the class's free list first, then cuts from its
 * current slab, and calls NewSlab only when that is used up. Free pushes the block back, with the
 * list link stored inside the block itself. One array, shared by the classes, records the slabs
 * for the destructor to release.
 */
#include "platform/core/RecordPool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_POOL_ASAN 1
#endif
#endif

#ifdef QV_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define QV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QV_POISON(p, n) ((void)(p), (void)(n))
#define QV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng {

namespace {
// Subtracting 1 keeps exact multiples in the lower class: 64 gives 0, 65 gives 1 (128-byte
// blocks).
size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / RecordPool::kGranule; }
}  // namespace

RecordPool::~RecordPool() {
    for (size_t i = 0; i < slabCount_; ++i) {
        QV_UNPOISON(slabs_[i], kSlabBytes);
        ::operator delete(slabs_[i], std::align_val_t(kGranule));
    }
    std::free(slabs_);
}

char* RecordPool::NewSlab() {
    if (slabCount_ == slabCapacity_) {
        size_t cap = slabCapacity_ ? slabCapacity_ * 2 : 16;
        auto* grown = static_cast<char**>(std::realloc(slabs_, cap * sizeof(char*)));
        if (!grown) throw std::bad_alloc();
        slabs_ = grown;
        slabCapacity_ = cap;
    }
    auto* slab = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(kGranule)));
    QV_POISON(slab, kSlabBytes);
    slabs_[slabCount_++] = slab;
    return slab;
}

void* RecordPool::Allocate(size_t size) {
    // Larger records come from the general allocator, line-aligned like the pooled ones.
    if (size > kLargest) return ::operator new(size, std::align_val_t(kGranule));
    SizeClass& c = classes_[ClassOf(size)];
    const size_t block = (ClassOf(size) + 1) * kGranule;
    if (FreeBlock* b = c.free) {
        // The link lies in poisoned memory, so it is opened before the read; afterwards only the
        // requested bytes stay open.
        QV_UNPOISON(b, sizeof(FreeBlock));
        c.free = b->next;
        QV_POISON(b, block);
        QV_UNPOISON(b, size ? size : 1);
        return b;
    }
    // Both pointers start null, so a class's first cut also takes a slab here.
    if (size_t(c.end - c.next) < block) {
        c.next = NewSlab();
        // The end is trimmed to whole blocks: with 192-byte blocks, 64 bytes are left over and the
        // end is at 65472.
        c.end = c.next + kSlabBytes - kSlabBytes % block;
    }
    char* p = c.next;
    c.next += block;
    QV_UNPOISON(p, size ? size : 1);
    return p;
}

void RecordPool::Free(void* p, size_t size) noexcept {
    if (!p) return;
    if (size > kLargest) {
        ::operator delete(p, size, std::align_val_t(kGranule));
        return;
    }
    // The size alone picks the list, so it must match the one given to Allocate.
    SizeClass& c = classes_[ClassOf(size)];
    auto* b = static_cast<FreeBlock*>(p);
    QV_UNPOISON(b, sizeof(FreeBlock));
    b->next = c.free;
    c.free = b;
    QV_POISON(p, (ClassOf(size) + 1) * kGranule);
}

RecordPool& RecordPool::Records() {
    static RecordPool* pool = new RecordPool();
    return *pool;
}

}  // namespace eng
