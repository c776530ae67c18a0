/*
 * Hands out the slots of the handle table and the memory of engine objects. A slot's generation
 * goes up when it is taken and again when it is given back, so handles from its earlier use stop
 * matching. Freed slots are reused first, the latest one before the others.
 */
#include "platform/core/Handle.h"

#include "platform/core/RecordPool.h"

namespace eng {

uint32_t HandleTable::Acquire(EngineObject* obj, uint32_t& generation) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.object = obj;
    // Zero is skipped on wrap-around because Get reads generation 0 as a null handle.
    if (++s.generation == 0) s.generation = 1;
    generation = s.generation;
    return index;
}

void HandleTable::Release(uint32_t index) {
    Slot& s = slots_[index];
    s.object = nullptr;
    ++releases_;
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(index);
}

size_t HandleTable::LiveCount() { return slots_.size() - free_.size(); }

void* EngineObject::operator new(std::size_t size) {
    if constexpr (RecordPool::UsedForRecords()) return RecordPool::Records().Allocate(size);
    else return ::operator new(size);
}

void EngineObject::operator delete(void* p, std::size_t size) noexcept {
    if constexpr (RecordPool::UsedForRecords()) RecordPool::Records().Free(p, size);
    else ::operator delete(p, size);
}

}  // namespace eng
