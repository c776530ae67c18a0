/*
 * Backs the scene graph: type records found by name, calls registered by name, component enabling,
 * transform poses and the component list of an object. Pose setters write local values and mark
 * the transform and its descendants out of date; readers then rebuild the world matrix on demand,
 * climbing to the parents first, and the world rotation later still. Changes of activity, delayed
 * calls, routines and component creation are passed on to the World. Hooks, watchers and component
 * callbacks run in the middle of these operations, so the order of state changes around them
 * matters.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <cxxabi.h>

#include "platform/core/Float4.h"
#include "platform/core/HookSlots.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace eng {

// ---- types ------------------------------------------------------------------------------------
std::string DemangledName(const std::type_info& t) {
    int status = 0;
    // The demangler returns a malloc'd buffer, hence the free below; if it fails, the raw type
    // name is used. Template names keep their qualifiers, because the last "::" may lie inside the
    // angle brackets: "eng::Box<eng::Vec3>" would be cut to "Vec3>".
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : t.name();
    std::free(d);
    // The last part of a qualified name ("eng::Transform" is "Transform").
    if (size_t c = s.rfind("::"); c != std::string::npos && s.find('<') == std::string::npos) s = s.substr(c + 2);
    return s;
}

const Fields& TypeInfo::GetFields() const {
    // Built on the first request and kept for the life of the record, so describe runs once. A
    // type without describe gets an empty field list.
    if (!fields_) {
        fields_ = std::make_unique<Fields>();
        if (describe) describe(*fields_);
    }
    return *fields_;
}

namespace {
// A function-local static, because QV_COMPONENT registers types during static initialisation,
// whose order across source files is not fixed: the map exists as soon as the first registration
// needs it. The transparent comparator lets Find search by string_view without building a string.
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
    static std::map<std::string, const TypeInfo*, std::less<>> types;
    return types;
}
}  // namespace

// A later record with the same name takes the entry over. The map does not own the records.
void TypeRegistry::Add(const TypeInfo* info) { Types()[info->name] = info; }

void TypeRegistry::Remove(const TypeInfo* info) {
    auto it = Types().find(info->name);
    // The entry goes only if it still points to this record; another type may have taken the name
    // since.
    if (it != Types().end() && it->second == info) Types().erase(it);
}

bool RegisterComponentName(const TypeInfo& type, const char* name) {
    auto& t = const_cast<TypeInfo&>(type);
    // The name is the map key, so the old entry must go before the name changes; otherwise it
    // would stay behind under the old name. The result is a constant true so that QV_COMPONENT can
    // call this from a static initialiser.
    TypeRegistry::Remove(&t);
    t.name = name;
    TypeRegistry::Add(&t);
    return true;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> v;
    for (auto& [n, t] : Types()) v.push_back(t);
    return v;
}

// ---- named calls ------------------------------------------------------------------------------
void NamedCalls::Add(std::string name, std::function<void()> fn) {
    // Wraps the function in one that drops the argument, so both kinds share one map and Call need
    // not tell them apart. Naming the std::function type selects the other overload.
    Add(std::move(name), std::function<void(const CallArg&)>([fn = std::move(fn)](const CallArg&) { fn(); }));
}
void NamedCalls::Add(std::string name, std::function<void(const CallArg&)> fn) {
    if (!calls_) calls_ = std::make_unique<Map>();
    (*calls_)[std::move(name)] = std::move(fn);
}
bool NamedCalls::Has(std::string_view name) const { return calls_ && calls_->find(name) != calls_->end(); }
// True means an entry was found and run, whatever it did with the argument. An exception from it
// passes to the caller.
bool NamedCalls::Call(std::string_view name, const CallArg& arg) const {
    if (!calls_) return false;
    auto it = calls_->find(name);
    if (it == calls_->end()) return false;
    auto fn = it->second;  // the call may replace its own entry
    fn(arg);
    return true;
}

// ---- component --------------------------------------------------------------------------------
const std::string& Component::name() const { return object_->name; }

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && object_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
    // A transform cannot be switched off: requests on one are ignored.
    if (enabled_ == on || dynamic_cast<Transform*>(this)) return;
    enabled_ = on;
    World* w = object_->world();
    // Before creation, after destruction or under an inactive object, just the flag changes and
    // the world updates its live state; OnEnable and OnDisable are not called here.
    if (!created_ || IsDestroyed() || !object_->activeInHierarchy()) {
        if (w) w->UpdateLive(this);
        return;
    }
    // The callback may destroy this component, so self is tested before the world is told about
    // it. The world pointer was read earlier for the same reason.
    Ref<Component> self = this;
    if (on) GuardedCall(this, "OnEnable", [this] { OnEnable(); });
    else GuardedCall(this, "OnDisable", [this] { OnDisable(); });
    if (w && self) w->UpdateLive(this);
}

void LogCallbackFailure(const Component* c, std::string_view what) {
    std::string text = std::string(what) + " of " + c->Type().name + " on " +
                       (c->object() ? c->object()->name : std::string("?")) + " failed: " + Log::CurrentExceptionText();
    Log::Error(text);
}

void Component::Invoke(std::string_view name, float delayMs) {
    // The due time is in game seconds: a delay of 1500 ms is due at GameD() + 1.5.
    object_->world()->AddDelayedCall(this, name, Time::GameD() + delayMs / 1000.0);
}
void Component::CancelInvoke(std::string_view name) { object_->world()->CancelDelayedCalls(this, name); }
bool Component::IsInvoking(std::string_view name) const { return object_->world()->HasDelayedCall(this, name); }

uint64_t Component::StartRoutine(Routine routine) { return object_->world()->StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(uint64_t id) { object_->world()->StopRoutine(id); }
void Component::StopAllRoutines() { object_->world()->StopRoutines(this); }

// ---- transform --------------------------------------------------------------------------------
int Transform::AddWatchHook(WatchHook hook) { return TakeHookSlot(watchHooks_, hook); }

// Hooks run in slot order and watch_ is read afresh for each, so a hook that clears a higher bit
// keeps that hook from running in this pass. With watch_ = 4 the loop tests slots 0 to 2 and
// stops.
void Transform::NotifyWatchers() {
    // Up to the highest bit still set (a hook may clear bits).
    for (int i = 0; i < 8 && (watch_ >> i); ++i)
        if (((watch_ >> i) & 1u) && watchHooks_[i]) watchHooks_[i](this);
}

// Keeps the rule that everything below a dirty transform is dirty too, which allows the early
// return. The version and watchers of this transform are served on each call, those of its
// descendants just when the mark travels down: two moves of a clean tree with no read between
// raise this version by 2 and a child's by 1.
void Transform::MarkDirty() {
    ++poseVersion_;
    hasChanged = true;
    // Watchers run before dirty_ is set, so a hook that reads the pose of a clean transform still
    // gets the cached one from before the change.
    if (watch_) NotifyWatchers();
    if (dirty_) return;  // descendants are dirty already
    dirty_ = true;
    for (Transform* c : children_) {
        if (c->children_.empty() && !c->watch_) {
            // What the call would do to a leaf nobody watches (most bones of a skeleton).
            ++c->poseVersion_;
            c->hasChanged = true;
            c->dirty_ = true;
        } else {
            c->MarkDirty();
        }
    }
}

namespace {

// The rotation and scale columns of Mat4::TRS (w 0), the same operations in the same order (so
// the same bits).
void LocalBasis(float* m, const Quat& q, const Vec3& scale) {
    const float n2 = Quat::Dot(q, q);
    // Dividing by the squared length makes a quaternion of any nonzero length give a pure
    // rotation; a zero one gives s = 0 and so the identity, scaled. For a quarter turn about z, z
    // = w = 0.7071 and s = 2, so zz = wz = 1 and the first column is (0, 1, 0) times scale.x.
    const float s = n2 > 0.0f ? 2.0f / n2 : 0.0f;
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    m[0] = (1.0f - (yy + zz)) * scale.x;
    m[1] = (xy + wz) * scale.x;
    m[2] = (xz - wy) * scale.x;
    m[3] = 0;
    m[4] = (xy - wz) * scale.y;
    m[5] = (1.0f - (xx + zz)) * scale.y;
    m[6] = (yz + wx) * scale.y;
    m[7] = 0;
    m[8] = (xz + wy) * scale.z;
    m[9] = (yz - wx) * scale.z;
    m[10] = (1.0f - (xx + yy)) * scale.z;
    m[11] = 0;
}

}  // namespace

void Transform::Recompose() const {
    // A move of this transform or of a parent leaves the basis valid, so the quaternion work is
    // repeated only after a local rotation or scale change.
    if (basisStale_) {
        LocalBasis(basis_, localRot_, localScale_);
        basisStale_ = false;
    }
    const float* b = basis_;
    Float4 c0, c1, c2, c3;
    if (!parent_) {
        c0 = Load4(b);
        c1 = Load4(b + 4);
        c2 = Load4(b + 8);
        c3 = Float4{localPos_.x, localPos_.y, localPos_.z, 1.0f};
    } else {
        // Recurses up to the nearest clean ancestor. This must come first, since the parent's
        // matrix is read directly below.
        parent_->UpdateCache();
        // The parent's matrix times the local one, a column at a time. The local bottom row is
        // (0, 0, 0, 1); its zeros still count: the first three columns add the parent's
        // translation times zero, as the full product does, which decides the sign of a zero.
        const float* m = parent_->world_.m;
        const Float4 p0 = Load4(m), p1 = Load4(m + 4), p2 = Load4(m + 8), p3 = Load4(m + 12);
        const Float4 z = p3 * 0.0f;
        c0 = p0 * b[0] + p1 * b[1] + p2 * b[2] + z;
        c1 = p0 * b[4] + p1 * b[5] + p2 * b[6] + z;
        c2 = p0 * b[8] + p1 * b[9] + p2 * b[10] + z;
        // With an unrotated parent at x = 10 and scale 2, a local x of 1 gives 1 * 2 + 10 = 12.
        c3 = p0 * localPos_.x + p1 * localPos_.y + p2 * localPos_.z + p3;
    }
    Store4(world_.m, c0);
    Store4(world_.m + 4, c1);
    Store4(world_.m + 8, c2);
    Store4(world_.m + 12, c3);
    // The rotation is left for rotation() to work out, since many readers need just the matrix.
    // Because each rebuild sets this flag, MarkDirty need not touch it.
    rotStale_ = true;
    dirty_ = false;
}

namespace {

// Brings t's world rotation up to date; out of line, so working out a rotation under a parent
// whose own is ready (the common case) sets up nothing for the call.
[[gnu::noinline]] void Refresh(const Transform* t) { (void)t->rotation(); }

}  // namespace

// Expects an up-to-date matrix, as rotation() ensures: a later Recompose would set rotStale_
// again. Multiplies rotations alone, so scale in the parents does not enter the result.
void Transform::ComposeRotation() const {
    if (parent_) {
        if (parent_->dirty_ || parent_->rotStale_) Refresh(parent_);
        worldRot_ = parent_->worldRot_ * localRot_;
    } else {
        worldRot_ = localRot_;
    }
    rotStale_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    // The cached basis holds no translation, so it stays valid here, unlike in the two setters
    // below.
    localPos_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRot_ = q.Normalized();
    basisStale_ = true;
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    basisStale_ = true;
    MarkDirty();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    // Multiplies scales axis by axis and ignores the rotations between them, so it is exact only
    // when those do not mix unequal axes. Under a parent scaled (2, 1, 1), a child turned a
    // quarter about z still reports (2, 1, 1), though its y axis is the one stretched.
    for (Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
    return s;
}
namespace {

// Inverse of T * R * S of t applied to a point, given the inverse of t's world rotation.
Vec3 InversePoint(const Transform& t, const Quat& inverseRotation, const Vec3& p) {
    // Undoes translation, then rotation, then scale. For t unrotated at x = 10 with scale 2, a
    // point at x = 14 becomes 4 and then 2. An axis scaled to almost nothing yields 0 instead of a
    // division by zero.
    Vec3 d = inverseRotation * (p - t.position());
    Vec3 s = t.lossyScale();
    auto inv = [](float v) { return std::abs(v) < 1e-12f ? 0.0f : 1.0f / v; };
    return {d.x * inv(s.x), d.y * inv(s.y), d.z * inv(s.z)};
}

}  // namespace

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return InversePoint(*this, Quat::Inverse(rotation()), p);
}

void Transform::SetPosition(const Vec3& p) {
    localPos_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}
void Transform::SetRotation(const Quat& q) {
    localRot_ = (parent_ ? Quat::Inverse(parent_->rotation()) * q : q).Normalized();
    basisStale_ = true;
    MarkDirty();
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    // The same as SetRotation then SetPosition (the parent's pose does not depend on this
    // transform), marked once, with the parent's inverse rotation worked out once for both.
    if (parent_) {
        const Quat inverse = Quat::Inverse(parent_->rotation());
        localRot_ = (inverse * q).Normalized();
        localPos_ = InversePoint(*parent_, inverse, p);
    } else {
        localRot_ = q.Normalized();
        localPos_ = p;
    }
    basisStale_ = true;
    MarkDirty();
}

void Transform::Translate(const Vec3& d, Space space) {
    // In Self space the offset is turned but not scaled, so its length stays in world units.
    SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}
void Transform::Rotate(const Vec3& euler, Space space) {
    Quat q = Quat::Euler(euler);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self) SetLocalRotation(localRot_ * q);
    else SetRotation(q * rotation());
}
void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    Quat q = Quat::AngleAxis(degrees, axis);
    if (space == Space::Self) SetLocalRotation(localRot_ * q);
    else SetRotation(q * rotation());
}
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    // Swings the position about the point, then turns the transform by the same amount. Half a
    // turn about y around x = 5 takes x = 7 to 3.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}
void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 f = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
    if (f.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quat::LookRotation(f, up));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* p) const {
    // The walk starts at this transform, so it counts as its own child; SetParent relies on that
    // to refuse parenting a transform to itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    SceneObject* o = object();
    // A cycle would make walks up the parents, such as root(), run forever.
    if (p && p->IsChildOf(this)) {
        Log::Error("Cannot parent " + o->name + " under its own child " + p->object()->name);
        return;
    }
    if (p && p->object()->IsTemplate() != o->IsTemplate()) {
        Log::Error("Cannot move " + o->name + " between a template and the world");
        return;
    }
    Vec3 wp;
    Quat wr;
    Vec3 ws;
    // The world pose must be read before the links change, because it is worked out through the
    // old parent.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (o->world()) ++o->world()->shapeVersion_;
    if (worldPositionStays) {
        Vec3 ps = p ? p->lossyScale() : Vec3::One();
        // The new local scale is the old world scale divided by the new parent's: 6 under a parent
        // of 2 becomes 3. Where the parent's axis is almost zero, the world value is taken as it
        // is.
        auto div = [](float a, float b) { return std::abs(b) < 1e-12f ? a : a / b; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        basisStale_ = true;
        dirty_ = false;  // force the mark below to reach the children
        MarkDirty();
        // Both setters convert through parent_, which already points to the new parent.
        SetRotation(wr);
        SetPosition(wp);
    } else {
        dirty_ = false;
        MarkDirty();
    }
    if (o->world() && !o->building_) {
        // Without a parent, an object counts as being under an active one unless it is a template.
        // Objects still being built skip this step.
        bool parentActive = p ? p->object()->activeInHierarchy() : !o->IsTemplate();
        o->world()->SetHierarchyActive(o, parentActive);
    }
    // Taken out of a tree that is going: it is still going, on its own.
    if (o->IsDestroyed() && o->world()) o->world()->destroyQueue_.push_back(o);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // Takes one name per level and the first live child that matches, without going back: if two
    // children are called "a" and just the second has a "b", "a/b" finds nothing. An empty path
    // gives this transform itself.
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (!c->object()->IsDestroyed() && c->object()->name == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        auto roots = object()->world()->RootObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == object()) return int(i);
        return 0;
    }
    auto& v = parent_->children_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetSiblingIndex(int i) {
    // Roots have no sibling list here, so the call does nothing for them.
    if (!parent_) return;
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // The index counts places after this transform has been taken out, so clamping to the
    // shortened size allows the end. Moving A in [A, B, C] to 1 gives [B, A, C], and to 5 gives
    // [B, C, A].
    i = std::clamp(i, 0, int(v.size()));
    v.insert(v.begin() + i, this);
    if (object()->world()) ++object()->world()->shapeVersion_;
    // No pose has changed, but raising both versions lets anyone comparing them notice the new
    // order.
    ++poseVersion_;
    ++parent_->poseVersion_;
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(int(parent_->children_.size()));
}

void Transform::DetachChildren() {
    // Works on a copy because each SetParent erases from children_.
    auto kids = children_;
    for (Transform* c : kids) c->SetParent(nullptr, true);
}

// ---- scene object -----------------------------------------------------------------------------
bool SceneObject::AddLayerHook(LayerHook hook) { return TakeHookSlot(layerHooks_, hook) >= 0; }

void SceneObject::SetLayer(int layer) {
    if (layer == layer_) return;
    // Stored before any notification, so layer hooks, then watchers, then world listeners all read
    // the new layer.
    layer_ = layer;
    for (auto h : layerHooks_)
        if (h) h(this);
    if (transform_ && transform_->watch_) transform_->NotifyWatchers();
    if (world_)
        for (WorldListener* l : world_->listeners_) l->OnLayerChanged(this);
}

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    // Outside a world, during building and in templates just the flag is recorded; no activity is
    // passed on.
    if (!world_ || building_ || isTemplate_) return;
    Transform* p = transform_->parent();
    world_->SetHierarchyActive(this, p ? p->object()->activeInHierarchy() : true);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    // TypeOf leaves create empty for types that are abstract or lack a default constructor.
    if (!type.create) {
        Log::Error("Cannot add component " + type.name + " to " + name + ": the type cannot be created");
        return nullptr;
    }
    return world_->NewComponent(this, type);
}

SceneObject::~SceneObject() {
    // The list is empty while its components go (none of them sees the others half destroyed).
    ComponentList comps(std::move(componentPtrs_));
    for (Component* c : comps) delete c;
}

void ComponentList::Grow() {
    const uint32_t cap = 2 * cap_;
    auto** grown = static_cast<Component**>(::operator new(cap * sizeof(Component*)));
    // The order matters: begin() chooses the storage by cap_, and heap_ shares its memory with the
    // inline pointers. Old entries are copied before heap_ is overwritten, and cap_ changes last
    // so that the test for freeing an old heap block still sees the old capacity (4 is inline, 8
    // is not).
    Component** old = begin();
    for (uint32_t i = 0; i < size_; ++i) grown[i] = old[i];
    if (cap_ > kInline) ::operator delete(heap_);
    heap_ = grown;
    cap_ = cap;
}

void ComponentList::Remove(const Component* c) {
    Component** b = begin();
    // Closes the gap in place. The component is not deleted and the capacity stays, so a list that
    // has moved to the heap remains there however short it gets.
    uint32_t j = 0;
    for (uint32_t i = 0; i < size_; ++i)
        if (b[i] != c) b[j++] = b[i];
    size_ = j;
}

bool SceneObject::SendCall(std::string_view callName, const CallArg& arg) const {
    bool any = false;
    // A copy, since a called function may add components and so move the list. Disabled components
    // are called too; destroyed ones are skipped, with the check made just before each call.
    const std::vector<Component*> comps(componentPtrs_.begin(), componentPtrs_.end());
    for (const Component* c : comps)
        if (!c->IsDestroyed() && c->Calls().Call(callName, arg)) any = true;
    return any;
}

std::string PathOf(const SceneObject* o) {
    std::string p = o->name;
    // Builds the path from the object up, putting each parent's name in front: C under B under A
    // gives "A/B/C". Transform::Find leaves out the starting name, so from A the same object is
    // "B/C".
    for (Transform* t = o->transform()->parent(); t; t = t->parent()) p = t->object()->name + "/" + p;
    return p;
}

}  // namespace eng
