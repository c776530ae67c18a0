#pragma once
// Scene objects, components and transforms.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace eng {

class Component;
class SceneObject;
class Transform;
class World;
struct RoutineState;

// Callbacks a component type may override. Only types that override one are called for it.
enum CallbackBit : uint32_t {
    kCbFixedStep = 1u << 0,
    kCbUpdate = 1u << 1,
    kCbLateUpdate = 1u << 2,
    kCbContact = 1u << 3,
    kCbTrigger = 1u << 4,
    kCbAppPause = 1u << 5,
    kCbAppFocus = 1u << 6,
    kCbWillRender = 1u << 7,
    kCbPostRender = 1u << 8,
};
static_assert(kCbPostRender < (1u << 16), "an object keeps its components' callbacks in 16 bits");
enum CallbackList { kListFixedStep, kListUpdate, kListLateUpdate, kListCount };

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<Component*()> create;  // null for abstract types
    void (*describe)(Fields&) = nullptr;
    uint32_t callbacks = 0;
    int tickOrder = 0;  // lower ticks first within a pass; the scene root uses a negative order
    const Fields& GetFields() const;

private:
    mutable std::unique_ptr<Fields> fields_;
};

class TypeRegistry {
public:
    static void Add(const TypeInfo* info);
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
    static void Remove(const TypeInfo* info);
};

// Argument of a named call (content event lists may pass one).
using CallArg = std::variant<std::monostate, bool, int, float, std::string>;

class NamedCalls {
public:
    void Add(std::string name, std::function<void()> fn);
    void Add(std::string name, std::function<void(const CallArg&)> fn);
    bool Has(std::string_view name) const;
    bool Call(std::string_view name, const CallArg& arg = {}) const;

private:
    // Made with the first call added: most components have none.
    using Map = std::map<std::string, std::function<void(const CallArg&)>, std::less<>>;
    std::unique_ptr<Map> calls_;
};

// What the physics layer reports to components (filled by the physics facility).
struct Collision;
struct ColliderRef;
class Collider;

class Component : public EngineObject {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject* object() const { return object_; }
    Transform* transform() const;
    const std::string& name() const;
    const TypeInfo& Type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;

    // Editor fields of this type (derived types call their base's Describe first).
    static void Describe(Fields&) {}

    // Lifecycle and tick callbacks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedStep() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnAppPause(bool paused) { (void)paused; }
    virtual void OnAppFocus(bool focused) { (void)focused; }
    // Physics notifications (the physics layer defines the records).
    virtual void OnContactEnter(const Collision&) {}
    virtual void OnContactStay(const Collision&) {}
    virtual void OnContactExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    // Render hooks: a camera is about to draw this object; this camera has finished drawing.
    virtual void OnWillRenderObject() {}
    virtual void OnPostRender() {}

    // Named calls and delayed calls by name (delays in game milliseconds).
    NamedCalls& Calls() { return calls_; }
    const NamedCalls& Calls() const { return calls_; }
    void Invoke(std::string_view name, float delayMs);
    void CancelInvoke(std::string_view name = {});
    bool IsInvoking(std::string_view name = {}) const;

    // Stepwise routines; they stop with the component's destruction or its object's deactivation.
    uint64_t StartRoutine(Routine routine);
    void StopRoutine(uint64_t id);
    void StopAllRoutines();

    bool IsCreated() const { return created_; }
    bool IsStarted() const { return started_; }
    uint64_t CreationSeq() const { return seq_; }

private:
    friend class SceneObject;
    friend class World;
    // What the lifecycle reads and writes fits in the record's first cache line, beside the handle
    // and destroyed flag (the record pool hands out line-aligned blocks), so destroying a component
    // that was not touched for a long time costs one line; routines live in the world.
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;                 // active and enabled as far as the tick lists go
    bool inList_[kListCount] = {};
    bool startQueued_ : 1 = false;
    bool hasDelayedCalls_ : 1 = false;  // has ever asked for a delayed call
    bool hasRoutines_ : 1 = false;      // the world keeps routines of it
    bool destroyCalled_ : 1 = false;    // its OnDestroy has been called (once only)
    uint32_t slot_ = UINT32_MAX;        // place in the world's component list
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint64_t seq_ = 0;
    NamedCalls calls_;
};

// Logs the exception being handled as a failure of c's callback `what`, naming the callback, the
// component's type, its object and the message. Call it only inside a catch block.
void LogCallbackFailure(const Component* c, std::string_view what);

// Runs one engine callback of c. Whatever it throws is logged and the caller goes on with the rest
// of the lifecycle.
template <class F>
void GuardedCall(const Component* c, const char* what, F&& fn) {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        LogCallbackFailure(c, what);
    }
}

template <class T>
constexpr uint32_t CallbackMaskOf() {
    uint32_t m = 0;
    if (!std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>) m |= kCbFixedStep;
    if (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) m |= kCbUpdate;
    if (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) m |= kCbLateUpdate;
    if (!std::is_same_v<decltype(&T::OnContactEnter), void (Component::*)(const Collision&)>) m |= kCbContact;
    if (!std::is_same_v<decltype(&T::OnContactStay), void (Component::*)(const Collision&)>) m |= kCbContact;
    if (!std::is_same_v<decltype(&T::OnContactExit), void (Component::*)(const Collision&)>) m |= kCbContact;
    if (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider*)>) m |= kCbTrigger;
    if (!std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider*)>) m |= kCbTrigger;
    if (!std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider*)>) m |= kCbTrigger;
    if (!std::is_same_v<decltype(&T::OnAppPause), void (Component::*)(bool)>) m |= kCbAppPause;
    if (!std::is_same_v<decltype(&T::OnAppFocus), void (Component::*)(bool)>) m |= kCbAppFocus;
    if (!std::is_same_v<decltype(&T::OnWillRenderObject), void (Component::*)()>) m |= kCbWillRender;
    if (!std::is_same_v<decltype(&T::OnPostRender), void (Component::*)()>) m |= kCbPostRender;
    return m;
}

std::string DemangledName(const std::type_info& t);

// The type record of T. Its name is the registered one (QV_COMPONENT), else the C++ name.
template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo* info = [] {
        auto* t = new TypeInfo();
        t->name = DemangledName(typeid(T));
        t->type = typeid(T);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t->create = [] { return static_cast<Component*>(new T()); };
        t->describe = &T::Describe;
        t->callbacks = CallbackMaskOf<T>();
        if constexpr (requires { T::kTickOrder; }) t->tickOrder = T::kTickOrder;
        TypeRegistry::Add(t);
        return t;
    }();
    return *info;
}

// Gives T the name content uses for it.
bool RegisterComponentName(const TypeInfo& type, const char* name);

// Registers a component type under its C++ name so content can name it.
#define QV_COMPONENT(T) \
    static const bool qv_registered_##T [[maybe_unused]] = ::eng::RegisterComponentName(::eng::TypeOf<T>(), #T)

class Transform : public Component {
public:
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRot_.EulerAngles(); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Quat::Euler(e)); }

    Vec3 position() const {
        UpdateCache();
        return {world_.m[12], world_.m[13], world_.m[14]};
    }
    Quat rotation() const {
        UpdateCache();
        if (rotStale_) ComposeRotation();
        return worldRot_;
    }
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    void SetForward(const Vec3& f) { SetRotation(Quat::LookRotation(f)); }
    void SetUp(const Vec3& u) { SetRotation(Quat::FromToRotation(Vec3::Up(), u)); }

    const Mat4& localToWorldMatrix() const {
        UpdateCache();
        return world_;
    }
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(const Vec3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return Quat::Inverse(rotation()) * d; }
    Vec3 TransformVector(const Vec3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vec3 InverseTransformVector(const Vec3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

    enum class Space { Self, World };
    void Translate(const Vec3& d, Space space = Space::Self);
    void Rotate(const Vec3& euler, Space space = Space::Self);
    void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& target, const Vec3& up = Vec3::Up());
    void LookAt(const Transform* target, const Vec3& up = Vec3::Up()) { LookAt(target->position(), up); }

    Transform* parent() const { return parent_; }
    // Keeps the world pose by default; with worldPositionStays false the local pose is kept.
    void SetParent(Transform* p, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return i >= 0 && i < childCount() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by name, or a path "a/b/c" of names below this transform.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* p) const;
    void DetachChildren();
    bool hasChanged = false;

    // Called whenever this transform's world pose may have changed (the UI layer listens).
    uint32_t PoseVersion() const { return poseVersion_; }

    // Watchers: a facility that keeps something derived from an object's pose or layer (a
    // spatial index, say) registers a hook once and marks the transforms it follows with the
    // hook's bit. The hook runs when a marked transform's world pose may have changed (its own
    // move or a parent's) and when its object's layer changes; it may clear the bit.
    using WatchHook = void (*)(Transform*);
    // The bit of a new hook (at most eight hooks; -1 when none is left).
    static int AddWatchHook(WatchHook hook);
    void SetWatched(int bit, bool on) {
        if (bit < 0) return;
        if (on) watch_ = uint8_t(watch_ | (1u << bit));
        else watch_ = uint8_t(watch_ & ~(1u << bit));
    }
    bool IsWatched(int bit) const { return bit >= 0 && ((watch_ >> bit) & 1u); }

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void UpdateCache() const {
        if (dirty_) Recompose();
    }
    void Recompose() const;
    void ComposeRotation() const;
    void NotifyWatchers();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPos_{0, 0, 0};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    mutable bool dirty_ = true;       // world_ is out of date (and so is every descendant's)
    mutable bool rotStale_ = true;    // worldRot_ is not yet worked out for the current world_
    mutable bool basisStale_ = true;  // localRot_ or localScale_ changed since basis_ was made
    mutable Mat4 world_;
    mutable Quat worldRot_;
    // The first three columns of the local matrix (the local rotation scaled): most transforms
    // worked out again have only been carried along by a parent.
    mutable float basis_[12];
    uint32_t poseVersion_ = 0;
    uint8_t watch_ = 0;
    static inline WatchHook watchHooks_[8] = {};
};

// The components of one object in order, the transform first. The first few are kept in the
// object's own record, so most objects need no separate allocation for their list.
class ComponentList {
public:
    static constexpr uint32_t kInline = 4;
    ComponentList() = default;
    ComponentList(ComponentList&& o) noexcept : size_(o.size_), cap_(o.cap_) {
        if (cap_ > kInline) heap_ = o.heap_;
        else
            for (uint32_t i = 0; i < size_; ++i) inline_[i] = o.inline_[i];
        o.size_ = 0;
        o.cap_ = kInline;
    }
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ComponentList& operator=(ComponentList&&) = delete;
    ~ComponentList() {
        if (cap_ > kInline) ::operator delete(heap_);
    }

    Component** begin() { return cap_ > kInline ? heap_ : inline_; }
    Component** end() { return begin() + size_; }
    Component* const* begin() const { return cap_ > kInline ? heap_ : inline_; }
    Component* const* end() const { return begin() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Component* operator[](size_t i) const { return begin()[i]; }
    // Makes sure one more fits, so the push_back that follows cannot fail.
    void MakeRoom() {
        if (size_ == cap_) Grow();
    }
    void push_back(Component* c) {
        MakeRoom();
        begin()[size_++] = c;
    }
    // Takes c out, keeping the order of the rest.
    void Remove(const Component* c);

private:
    void Grow();
    uint32_t size_ = 0;
    uint32_t cap_ = kInline;
    union {
        Component* inline_[kInline];
        Component** heap_;
    };
};

class SceneObject : public EngineObject {
    // What the lifecycle reads and writes comes first: the flags, the place in the world's list,
    // the transform and the first components share the record's first line (see Component).
    friend class World;
    friend class Component;
    friend class Transform;
    SceneObject() = default;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool building_ = false;  // being built by a load or clone: callbacks wait
    bool freeing_ = false;   // its disable and destroy callbacks have run: it is being freed
    uint16_t componentCallbacks_ = 0;  // the callbacks its components' types override, together
    uint32_t slot_ = 0;      // place in the world's object list
    Transform* transform_ = nullptr;
    ComponentList componentPtrs_;  // owned: freed with the object (the transform first)
    World* world_ = nullptr;
    int layer_ = 0;
    int sceneId_ = 0;
    uint64_t seq_ = 0;
    static inline void (*layerHooks_[4])(SceneObject*) = {};

public:
    ~SceneObject() override;
    std::string name;
    std::string tag = "Untagged";

    Transform* transform() const { return transform_; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // A facility that keeps something derived from objects' layers registers a hook once; it runs
    // after every change of any object's layer (at most four hooks; false when none is left).
    using LayerHook = void (*)(SceneObject*);
    static bool AddLayerHook(LayerHook hook);
    // The callbacks (CallbackBit) that the types of this object's components override, any of
    // them: a pass over one callback skips objects without it. A destroyed component counts until
    // it is freed.
    uint32_t ComponentCallbacks() const { return componentCallbacks_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool IsTemplate() const { return isTemplate_; }
    int SceneId() const { return sceneId_; }
    void SetSceneId(int id) { sceneId_ = id; }
    bool CompareTag(std::string_view t) const { return tag == t; }

    std::span<Component* const> components() const { return {componentPtrs_.begin(), componentPtrs_.size()}; }
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(TypeOf<T>()));
    }
    template <class T>
    T* GetComponent() const {
        for (Component* c : componentPtrs_)
            if (!c->IsDestroyed())
                if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (Component* c : componentPtrs_)
            if (!c->IsDestroyed())
                if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> v;
        GetComponents(v);
        return v;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> v;
        GetComponentsInChildren(v, includeInactive);
        return v;
    }
    template <class T>
    T* GetComponentInParent() const;

    // Calls the named call on every component of this object that registered it.
    bool SendCall(std::string_view name, const CallArg& arg = {}) const;

    World* world() const { return world_; }
    uint64_t CreationSeq() const { return seq_; }
};

// Inline: components ask for their transform on every step.
inline Transform* Component::transform() const { return object_->transform(); }

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children()) {
        SceneObject* o = c->object();
        if (o->IsDestroyed() || (!includeInactive && !o->activeSelf())) continue;
        if (T* t = o->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
    GetComponents(out);
    for (Transform* c : transform_->children()) {
        SceneObject* o = c->object();
        if (o->IsDestroyed() || (!includeInactive && !o->activeSelf())) continue;
        o->GetComponentsInChildren(out, includeInactive);
    }
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->object()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
EngineObject* CastTarget(SceneObject* obj) {
    if constexpr (std::is_same_v<T, SceneObject>) return obj;
    else if constexpr (std::is_same_v<T, Transform>) return obj->transform();
    else return obj->GetComponent<T>();
}

std::string PathOf(const SceneObject* o);

template <class T>
std::string FieldTraits<Ref<T>>::Format(const Ref<T>& v) {
    T* p = v.get();
    if (!p) return "";
    if constexpr (std::is_same_v<T, SceneObject>) return PathOf(p);
    else return PathOf(p->object());
}

}  // namespace eng
