#pragma once
// Generational handles. Every scene object and component owns a slot in one table; a Ref keeps the
// slot index and the generation it saw, and reads null once the target is gone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace eng {

class EngineObject;

class HandleTable {
public:
    static uint32_t Acquire(EngineObject* obj, uint32_t& generation);
    static void Release(uint32_t index);
    static EngineObject* Get(uint32_t index, uint32_t generation) {
        if (generation == 0 || index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    static size_t LiveCount();
    // Counts the slots given back so far: a pointer taken while it stood unchanged still points at
    // the same live record, without a look at the table.
    static uint64_t Releases() { return releases_; }

private:
    struct Slot {
        EngineObject* object = nullptr;
        uint32_t generation = 0;
    };
    static inline std::vector<Slot> slots_;
    static inline std::vector<uint32_t> free_;
    static inline uint64_t releases_ = 0;
};

// Base of everything a Ref can point at.
class EngineObject {
public:
    EngineObject() { index_ = HandleTable::Acquire(this, generation_); }
    virtual ~EngineObject() { HandleTable::Release(index_); }
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    // Objects, transforms and components live in the record pool (RecordPool.h); the size given
    // back is the dynamic type's (the destructor is virtual).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, std::size_t size, std::align_val_t a) noexcept { ::operator delete(p, size, a); }

    // True from the call of Destroy until the object is freed at the end of the frame.
    bool IsDestroyed() const { return destroyed_; }
    uint32_t HandleIndex() const { return index_; }
    uint32_t HandleGeneration() const { return generation_; }

protected:
    bool destroyed_ = false;

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

struct NullRefError : std::logic_error {
    NullRefError() : std::logic_error("null reference") {}
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            index_ = p->HandleIndex();
            generation_ = p->HandleGeneration();
        }
    }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const {
        EngineObject* o = HandleTable::Get(index_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const {
        T* p = get();
        if (!p) throw NullRefError();
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    // Alive and not marked for destruction: what finds and registries count as present.
    bool IsLive() const {
        T* p = get();
        return p && !p->IsDestroyed();
    }
    void Reset() { index_ = generation_ = 0; }

    // Comparisons by target, against other handles and raw pointers of related types.
    template <class U>
    bool operator==(const Ref<U>& b) const {
        return static_cast<const void*>(AsBase(get())) == static_cast<const void*>(AsBase(b.get()));
    }
    template <class U>
        requires std::is_convertible_v<U*, const EngineObject*>
    bool operator==(U* b) const {
        return static_cast<const void*>(AsBase(get())) == static_cast<const void*>(AsBase(b));
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <class U>
    static const EngineObject* AsBase(const U* p) {
        return p;
    }
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace eng

template <class T>
struct std::hash<eng::Ref<T>> {
    size_t operator()(const eng::Ref<T>& r) const { return std::hash<const void*>()(r.get()); }
};
