/*
 * Owns the scene objects and their components and drives their callbacks, ticks, delayed calls and
 * routines. Objects are first built silently; FinishBuild then lifts the building flag, and
 * activation runs OnCreate and OnEnable and enters live components in the tick lists and the start
 * queue. Destroy only marks and queues, while RunDestroys later runs OnDisable and OnDestroy and
 * frees the memory. Callbacks may add or free records in the middle of a loop, so the loops work
 * on copies, Ref or Held records, and dead list entries are blanked in place until Compact removes
 * them.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Check.h"
#include "platform/core/DestroyHooks.h"
#include "platform/core/HookSlots.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace eng {

// Owned by routines_ through a unique_ptr, so the raw pointers kept in routinesOf_ stay valid when
// routines_ grows.
struct RoutineState {
    uint64_t id;
    Ref<Component> owner;
    Routine::Handle handle;
    bool finished = false;
    bool running = false;  // inside its resume: its frame must stay until the resume returns
};

namespace {
constexpr uint32_t kNoSlot = UINT32_MAX;

// A record held across callbacks that may free it. Its pointer serves while no record at all was
// freed since it was taken, which is the common case; after any free its handle decides. So a
// pass over records nobody frees reads no handle slots.
template <class T>
class Held {
public:
    Held(T* p) : p_(p), ref_(p), mark_(HandleTable::Releases()) {}
    T* get() const { return HandleTable::Releases() == mark_ ? p_ : ref_.get(); }

private:
    T* p_;
    Ref<T> ref_;
    uint64_t mark_;
};

// The tree under root, each object before its children and in child order.
void CollectTree(SceneObject* root, std::vector<SceneObject*>& out, std::vector<SceneObject*>& stack) {
    out.clear();
    stack.assign(1, root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        const auto& kids = o->transform()->children();
        // Pushed last to first, so the first child is popped next. For A with children B and C the
        // stack gets C, B, and the output is A, B, all below B, then C.
        for (size_t k = kids.size(); k-- > 0;) stack.push_back(kids[k]->object());
    }
}
}  // namespace

World::World() {
    // The first world made becomes the current one; a second world made while it exists does not
    // replace it.
    if (!current_) current_ = this;
}

World::~World() {
    Clear();
    if (current_ == this) current_ = nullptr;
}

void World::Clear() {
    // Tear down without callbacks into a half-gone world.
    for (auto& r : routines_)
        if (r->handle) {
            // The state lets go of the handle before the frame is destroyed, so code run by the
            // frame's locals cannot reach a dying frame through it.
            Routine::Handle h = r->handle;
            r->handle = {};
            h.destroy();
        }
    routines_.clear();
    routinesOf_.clear();
    delayed_.clear();
    // Listeners hear of every object before the first one is deleted, so they can still follow
    // links between objects. They are walked on a copy, so one may remove itself during the call.
    for (auto& o : objects_)
        if (o)
            for (WorldListener* l : std::vector<WorldListener*>(listeners_)) l->OnObjectFreed(o.get());
    for (auto& o : objects_)
        if (o) {
            ComponentList comps(std::move(o->componentPtrs_));
            // The routine tables were emptied above, so no flag may still claim an entry there
            // when the components are deleted.
            for (Component* c : comps) c->hasRoutines_ = false;
            for (Component* c : comps) delete c;
        }
    objects_.clear();
    templates_.clear();
    allComponents_.clear();
    deadObjects_ = deadComponents_ = 0;
    for (int l = 0; l < kListCount; ++l) {
        lists_[l].clear();
        pendingList_[l].clear();
        staleTicks_[l] = 0;
    }
    startQueue_.clear();
    destroyQueue_.clear();
    destroyComponents_.clear();
}

// ---- building ---------------------------------------------------------------------------------
SceneObject* World::NewObject(std::string_view name, Transform* parent, bool isTemplate) {
    // Every member has its initial value: no zeroing of the whole record first.
    auto obj = std::unique_ptr<SceneObject>(new SceneObject);
    SceneObject* o = obj.get();
    o->name = std::string(name);
    o->world_ = this;
    o->seq_ = nextSeq_++;
    // While this is set, NewComponent runs no callbacks on the object. It stays set until
    // FinishBuild, so a half-built tree is never seen by component code.
    o->building_ = true;
    // Anything made under a template is a template too, whatever the caller passed. CopyTree
    // relies on this and passes the flag for the root alone.
    o->isTemplate_ = isTemplate || (parent && parent->object()->IsTemplate());
    ++shapeVersion_;
    auto* t = new Transform;
    // The transform is the first component of every object, and at this point the only one, so its
    // callback bits are assigned below rather than merged.
    o->componentPtrs_.push_back(t);
    t->object_ = o;
    t->type_ = &TypeOf<Transform>();
    o->componentCallbacks_ = uint16_t(t->type_->callbacks);
    t->seq_ = nextSeq_++;
    o->transform_ = t;
    if (parent) {
        o->transform_->parent_ = parent;
        parent->children_.push_back(o->transform_);
        if (!o->isTemplate_) o->sceneId_ = parent->object()->sceneId_;
        // Made under an object that is going: it goes with it, never active.
        if (parent->object()->IsDestroyed()) o->destroyed_ = o->transform_->destroyed_ = true;
    }
    // The slot is the object's index in objects_. FreeObject uses it to empty the entry, and
    // Compact rewrites it when entries move.
    o->slot_ = uint32_t(objects_.size());
    objects_.push_back(std::move(obj));
    return o;
}

Component* World::NewComponent(SceneObject* obj, const TypeInfo& type) {
    // Made only once the list has room for it, so the object owns it from the start.
    obj->componentPtrs_.MakeRoom();
    Component* c = type.create();
    obj->componentPtrs_.push_back(c);
    c->object_ = obj;
    c->type_ = &type;
    obj->componentCallbacks_ = uint16_t(obj->componentCallbacks_ | type.callbacks);
    c->seq_ = nextSeq_++;
    ++shapeVersion_;
    c->slot_ = uint32_t(allComponents_.size());
    allComponents_.push_back(c);
    if (obj->IsDestroyed()) {
        // Added to an object that is going: it goes with it, without callbacks.
        c->destroyed_ = true;
        return c;
    }
    // On an object that is still building or inactive the component stays silent; CreateAndEnable
    // runs the same callbacks when the object becomes active.
    if (!obj->building_ && obj->activeInHierarchy_) {
        // OnCreate or OnEnable may free the component, so it is touched afterwards only if this
        // reference still finds it.
        Ref<Component> self = c;
        c->created_ = true;
        GuardedCall(c, "OnCreate", [c] { c->OnCreate(); });
        if (self && c->enabled_ && !c->IsDestroyed() && obj->activeInHierarchy_)
            GuardedCall(c, "OnEnable", [c] { c->OnEnable(); });
        if (self) UpdateLive(c);
    }
    return c;
}

// Must run over the whole tree before ActivateTree. CreateAndEnable counts the components before
// it runs callbacks, so one added by a callback to an object still marked as building would get no
// OnCreate from either side.
void World::FinishBuild(SceneObject* root) {
    root->building_ = false;
    for (Transform* c : root->transform_->children_) FinishBuild(c->object());
}

void World::ActivateTree(SceneObject* r) {
    if (r->IsDestroyed() || r->isTemplate_) return;
    Transform* p = r->transform_->parent_;
    // A root has no parent to hold it back, so it counts as standing under an active one; its own
    // activeSelf_ still decides.
    SetHierarchyActive(r, p ? p->object()->activeInHierarchy_ : true);
}

void World::ActivateTrees(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) ActivateTree(r);
}

SceneObject* World::CreateObject(std::string_view name, Transform* parent) {
    SceneObject* o = NewObject(name, parent, false);
    FinishBuild(o);
    ActivateTree(o);
    return o;
}

SceneObject* World::CreateTemplate(std::string_view name) {
    SceneObject* o = NewObject(name, nullptr, true);
    // A template ends its build but is never activated, so its components get no callbacks and
    // enter no tick list.
    FinishBuild(o);
    templates_.push_back(o);
    return o;
}

void World::AddTemplate(SceneObject* root) {
    if (std::find(templates_.begin(), templates_.end(), root) == templates_.end()) templates_.push_back(root);
}

SceneObject* World::FindTemplate(std::string_view name) const {
    for (SceneObject* t : templates_)
        if (!t->IsDestroyed() && t->name == name) return t;
    return nullptr;
}

// ---- activation -------------------------------------------------------------------------------
void World::InsertTick(int l, Component* c) {
    auto& v = lists_[l];
    TickEntry e{c, c->type_->tickOrder, c->seq_};
    // Sorted by tickOrder, then by seq_, which is creation order. With (0,5), (0,9), (10,2) in the
    // list, a new (0,7) goes between the first two. The key is copied into the entry, so the order
    // holds even after its component pointer is blanked.
    auto it = std::upper_bound(v.begin(), v.end(), e, [](const TickEntry& a, const TickEntry& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    v.insert(it, e);
}

// Takes the component out of the tick lists for good, before it is deleted.
void World::RemoveTicks(Component* c) {
    for (int l = 0; l < kListCount; ++l) {
        if (!c->inList_[l]) continue;
        c->inList_[l] = false;
        auto& v = lists_[l];
        const int order = c->type_->tickOrder;
        auto it = std::lower_bound(v.begin(), v.end(), c, [order](const TickEntry& a, const Component* x) {
            return a.order != order ? a.order < order : a.seq < x->seq_;
        });
        if (it != v.end() && it->c == c) {
            // Blanked, not erased: RunList may be walking this list by index, and an erase would
            // shift the entries after it and make the walk skip one.
            it->c = nullptr;
            ++staleTicks_[l];
        } else {
            // Not in the sorted list, so it became live while that list was running and still
            // waits in the pending one. Left there, it would be inserted after its deletion.
            auto& p = pendingList_[l];
            p.erase(std::remove(p.begin(), p.end(), c), p.end());
        }
    }
}

// Brings live_ in line with the flags it derives from, so it is called after any of them changes.
// A call that changes nothing returns at once and cannot enter the component twice.
void World::UpdateLive(Component* c) {
    SceneObject* o = c->object_;
    bool live = c->created_ && c->enabled_ && !c->IsDestroyed() && o->activeInHierarchy_ && !o->isTemplate_;
    if (live == c->live_) return;
    c->live_ = live;
    if (!live) {
        // Its entries stay (skipped) until the list is compacted.
        for (int l = 0; l < kListCount; ++l)
            if (c->inList_[l]) ++staleTicks_[l];
        return;
    }
    uint32_t mask = c->type_->callbacks;
    static constexpr uint32_t bits[kListCount] = {kCbFixedStep, kCbUpdate, kCbLateUpdate};
    for (int l = 0; l < kListCount; ++l) {
        // An entry left from an earlier live spell is still in the list and works again as soon as
        // live_ is true, so no second one is added.
        if (!(mask & bits[l]) || c->inList_[l]) continue;
        c->inList_[l] = true;
        // An insert into a running list would shift it under RunList's index. The entry waits
        // until the pass ends, so the component's first tick of this kind comes in a later pass.
        if (iterating_[l]) pendingList_[l].push_back(c);
        else InsertTick(l, c);
    }
    // OnStart runs once in a component's life. startQueued_ keeps a component that is switched off
    // and on again before RunStarts from being queued twice.
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        startQueue_.push_back(c);
    }
}

void World::CreateAndEnable(SceneObject* o) {
    // Components added by these callbacks run their own callbacks when they are added.
    size_t n = o->componentPtrs_.size();
    // The count is fixed up front, so components added by callbacks are not visited again here;
    // the size is checked as well because the list may shrink meanwhile.
    for (size_t i = 0; i < n && i < o->componentPtrs_.size(); ++i) {
        Component* c = o->componentPtrs_[i];
        if (c->IsDestroyed() || !o->activeInHierarchy_) continue;
        Ref<Component> self = c;
        // OnCreate runs on the first activation even when the component is disabled; only OnEnable
        // asks for enabled_. The flag is set before the call, so a callback that comes back here
        // cannot run OnCreate twice.
        if (!c->created_) {
            c->created_ = true;
            GuardedCall(c, "OnCreate", [c] { c->OnCreate(); });
        }
        if (self && c->enabled_ && !c->IsDestroyed() && o->activeInHierarchy_)
            GuardedCall(c, "OnEnable", [c] { c->OnEnable(); });
        if (self) UpdateLive(c);
    }
}

void World::SetHierarchyActive(SceneObject* o, bool parentActive) {
    if (o->isTemplate_) return;
    bool active = parentActive && o->activeSelf_ && !o->IsDestroyed();
    if (active == o->activeInHierarchy_) {
        // Children may still differ (a child re-parented under an active parent, say).
        if (active)
            for (Transform* c : std::vector<Transform*>(o->transform_->children_))
                SetHierarchyActive(c->object(), true);
        return;
    }
    // Set before the callbacks, which must already see the new state: CreateAndEnable checks it
    // before each component and stops once a callback switches the object off again.
    o->activeInHierarchy_ = active;
    if (active) {
        CreateAndEnable(o);
    } else {
        // References are copied because OnDisable may free this component or its neighbours; r is
        // looked up again after the call for the same reason.
        for (Ref<Component> r : std::vector<Ref<Component>>(o->componentPtrs_.begin(), o->componentPtrs_.end())) {
            Component* c = r.get();
            if (!c) continue;
            if (c->created_ && c->enabled_ && c->live_) GuardedCall(c, "OnDisable", [c] { c->OnDisable(); });
            if (!(c = r.get())) continue;
            UpdateLive(c);
            // Switching an object off ends its routines for good. They are only marked here, and
            // switching it on again does not bring them back.
            StopRoutines(c);
        }
    }
    for (WorldListener* l : listeners_) l->OnActiveChanged(o);
    // A listener or callback may have switched the object again. The nested call has then handled
    // the children, so the outer one stops passing on its outdated state.
    for (Transform* c : std::vector<Transform*>(o->transform_->children_))
        if (o->activeInHierarchy_ == active) SetHierarchyActive(c->object(), active);
}

// ---- clone ------------------------------------------------------------------------------------
SceneObject* World::CopyTree(const SceneObject* original, Transform* parent, bool isTemplate) {
    if (!original) {
        Log::Error("Clone of a null object");
        return nullptr;
    }
    if (parent && parent->IsChildOf(original->transform_)) {
        Log::Error("Cannot clone " + original->name + " into its own subtree (under " + PathOf(parent->object()) + ")");
        return nullptr;
    }
    // The source tree as it stands before the copy is added anywhere, each object before its
    // children, with the index of its parent in the list.
    struct Node {
        const SceneObject* src;
        int parent;
    };
    std::vector<Node> nodes;
    std::vector<Node> stack{{original, -1}};
    while (!stack.empty()) {
        Node n = stack.back();
        stack.pop_back();
        const int index = int(nodes.size());
        nodes.push_back(n);
        const auto& kids = n.src->transform_->children_;
        for (size_t k = kids.size(); k-- > 0;)
            if (!kids[k]->object()->IsDestroyed()) stack.push_back({kids[k]->object(), index});
    }
    RefRemap map;
    std::vector<std::pair<Component*, const Component*>> comps;
    std::vector<SceneObject*> made(nodes.size());
    // Parents come before children in nodes, so made[parent] is filled in time. For A with
    // children B and C, and D under B, the list is A(-1), B(0), D(1), C(0).
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SceneObject* src = nodes[i].src;
        SceneObject* o = NewObject(src->name, nodes[i].parent < 0 ? parent : made[size_t(nodes[i].parent)]->transform_,
                                   nodes[i].parent < 0 && isTemplate);
        made[i] = o;
        o->tag = src->tag;
        o->layer_ = src->layer_;
        o->activeSelf_ = src->activeSelf_;
        o->transform_->localPos_ = src->transform_->localPos_;
        o->transform_->localRot_ = src->transform_->localRot_;
        o->transform_->localScale_ = src->transform_->localScale_;
        // Links each source record to its copy, so that references inside the source tree can be
        // turned to the copies further down.
        map[src] = o;
        map[src->transform_] = o->transform_;
        for (Component* sc : std::vector<Component*>(src->componentPtrs_.begin(), src->componentPtrs_.end())) {
            // NewObject has already made the transform, and its values were copied above; a second
            // one must not be added.
            if (sc == src->transform_ || sc->IsDestroyed()) continue;
            if (!sc->type_->create) {
                Log::Error("Cannot clone component " + sc->type_->name + " of " + src->name);
                continue;
            }
            Component* c = NewComponent(o, *sc->type_);
            // Written straight to the field: the new object is still building, so no OnEnable or
            // OnDisable is due.
            c->enabled_ = sc->enabled_;
            map[sc] = c;
            comps.emplace_back(c, sc);
        }
    }
    SceneObject* root = made.front();
    root->name = original->name + "(Clone)";
    // Fields are copied only once all objects and components exist. A reference to a component
    // later in the tree would otherwise have no entry in the map yet. The copy comes first, since
    // remap works on the copied value.
    for (auto& [dst, src] : comps)
        for (const FieldDesc& f : dst->type_->GetFields().List()) {
            f.copy(dst, src);
            if (f.remap) f.remap(dst, map);
        }
    // The local values were written past the setters, so the transform is told here that anything
    // computed from them is out of date.
    root->transform_->MarkDirty();
    return root;
}

// Returns the copy still marked as building and not active, under its source's name without
// "(Clone)". The caller can go on changing it, and must finish and activate it.
SceneObject* World::CloneForBuild(const SceneObject* original, Transform* parent, bool isTemplate) {
    SceneObject* root = CopyTree(original, parent, isTemplate);
    if (root) root->name = original->name;
    return root;
}

SceneObject* World::Clone(const SceneObject* original, Transform* parent) {
    SceneObject* root = CopyTree(original, parent);
    if (!root) return nullptr;
    FinishBuild(root);
    ActivateTree(root);
    return root;
}

SceneObject* World::Clone(const SceneObject* original, const Vec3& pos, const Quat& rot, Transform* parent) {
    SceneObject* root = CopyTree(original, parent);
    if (!root) return nullptr;
    // Placed before activation, so OnCreate and OnEnable already see the final position and
    // rotation.
    root->transform_->SetPositionAndRotation(pos, rot);
    FinishBuild(root);
    ActivateTree(root);
    return root;
}

// ---- destruction ------------------------------------------------------------------------------
namespace {
LoneDestroyHook loneDestroyHooks[4] = {};
}  // namespace

bool AddLoneDestroyHook(LoneDestroyHook hook) { return TakeHookSlot(loneDestroyHooks, hook) >= 0; }

// Marks the whole subtree at once. Finds, ticks and further Destroy calls skip it from now on,
// although its memory stays until FreeObject.
void World::MarkDestroyed(SceneObject* o) {
    o->destroyed_ = true;
    for (Component* c : o->componentPtrs_) c->destroyed_ = true;
    for (Transform* c : o->transform_->children_) MarkDestroyed(c->object());
}

void World::Destroy(SceneObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    MarkDestroyed(obj);
    destroyQueue_.push_back(obj);
    // Objects queued earlier under this one are freed with it.
}

void World::Destroy(Component* c) {
    if (!c || c->IsDestroyed()) return;
    // An object cannot go on without its transform, so destroying the transform destroys the
    // object.
    if (dynamic_cast<Transform*>(c)) {
        Destroy(c->object());
        return;
    }
    c->destroyed_ = true;
    destroyComponents_.push_back(c);
    // Reached only when a component is destroyed by itself. Components that go with their object
    // are marked in MarkDestroyed, which calls no hooks.
    for (LoneDestroyHook h : loneDestroyHooks)
        if (h) h(c);
}

void World::KillRoutines(Component* c) {
    if (!c->hasRoutines_) return;
    c->hasRoutines_ = false;
    std::vector<RoutineState*> rs;
    if (auto it = routinesOf_.find(c); it != routinesOf_.end()) {
        // The list leaves the map first, because destroying a frame runs its locals' destructors,
        // and these may start or stop routines and change the map.
        rs.swap(it->second);
        routinesOf_.erase(it);
    }
    // The states stay in routines_, marked finished, until RunRoutines erases them. A routine that
    // is running now also keeps its frame until then.
    for (RoutineState* r : rs) {
        r->finished = true;
        // The frame and its locals go now, while the owner is still there.
        if (r->handle && !r->running) {
            Routine::Handle h = r->handle;
            r->handle = {};
            h.destroy();
        }
    }
}

void World::ForgetComponent(Component* c) {
    if (c->hasRoutines_) KillRoutines(c);
    // The empty name matches every call of this owner.
    if (c->hasDelayedCalls_) CancelDelayedCalls(c, {});
    if (c->slot_ != kNoSlot) {
        // The entry is blanked so that the other components keep their slots. kNoSlot then marks
        // this one as forgotten, which FreeObject tests when it cleans destroyComponents_.
        allComponents_[c->slot_] = nullptr;
        c->slot_ = kNoSlot;
        ++deadComponents_;
    }
    RemoveTicks(c);
}

void World::FreeComponent(Component* c) {
    QV_CHECK(c->IsDestroyed(), "only a destroyed component is freed");
    SceneObject* o = c->object_;
    ForgetComponent(c);
    o->componentPtrs_.Remove(c);
    // The mask is built anew, since another component may need the same bit. With masks 3 and 2,
    // removing the first must leave 2, while clearing its bits would leave 0.
    uint32_t callbacks = 0;
    for (const Component* k : o->componentPtrs_) callbacks |= k->type_->callbacks;
    o->componentCallbacks_ = uint16_t(callbacks);
    delete c;
}

// Lists FreeObject reuses from one destroy to the next (one set per nesting level: a callback may
// free another tree while one is being freed).
struct World::FreeScratch {
    std::vector<SceneObject*> tree, stack;
    std::vector<Held<SceneObject>> fresh;
    std::vector<Held<Component>> comps;
};

void World::FreeObject(SceneObject* rootObject) {
    QV_CHECK(rootObject->IsDestroyed(), "only a destroyed object is freed");
    if (freeScratch_.size() <= size_t(freeDepth_)) freeScratch_.push_back(std::make_unique<FreeScratch>());
    // Each set lies behind a unique_ptr, so this reference stays valid when a nested free adds a
    // set to the vector.
    FreeScratch& s = *freeScratch_[size_t(freeDepth_)];
    // Lowers the depth on every way out, early returns included, so the next free at this level
    // finds its own set again.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(freeDepth_);
    const Held<SceneObject> root = rootObject;
    // Disable, then destroy, every component of the tree. What those callbacks hang under the
    // tree or add to it goes with it: go round until a round finds nothing new. A round whose
    // callbacks changed no tree's shape leaves s.tree as it is.
    bool treeKnown = false;
    for (int round = 0; round < 64 && root.get(); ++round) {
        CollectTree(root.get(), s.tree, s.stack);
        s.fresh.clear();
        // New to this free, or claimed by an outer one that has not reached it yet (a callback
        // freeing part of a dying tree at once): callbacks still to run.
        for (SceneObject* o : s.tree) {
            // Pending means not yet seen by any free, or holding a created component whose
            // OnDestroy has not run.
            bool pending = !o->freeing_;
            o->freeing_ = true;
            o->destroyed_ = true;
            for (Component* c : o->componentPtrs_) {
                c->destroyed_ = true;
                pending = pending || (c->created_ && !c->destroyCalled_);
            }
            if (pending) s.fresh.push_back(o);
        }
        if (s.fresh.empty()) break;
        // NewObject, NewComponent and FreeObject raise this counter, so comparing it after the
        // callbacks shows whether the collected tree is still right.
        const uint64_t shape = shapeVersion_;
        // All OnDisable calls of the round come before the first OnDestroy, so no component is
        // told of its destruction while another of the same round is still live.
        for (auto& ro : s.fresh) {
            SceneObject* o = ro.get();
            if (!o) continue;
            o->activeInHierarchy_ = false;
            // Walked on a copy, because a callback may add components to this object and so change
            // its own list.
            s.comps.assign(o->componentPtrs_.begin(), o->componentPtrs_.end());
            for (const Held<Component>& r : s.comps) {
                Component* c = r.get();
                if (!c) continue;
                // Live only while its object was active: disabled once.
                if (c->created_ && c->enabled_ && c->live_) GuardedCall(c, "OnDisable", [c] { c->OnDisable(); });
                if ((c = r.get())) c->live_ = false;
            }
        }
        for (auto& ro : s.fresh) {
            SceneObject* o = ro.get();
            if (!o) continue;
            s.comps.assign(o->componentPtrs_.begin(), o->componentPtrs_.end());
            for (const Held<Component>& r : s.comps) {
                Component* c = r.get();
                if (!c) continue;
                if (c->created_ && !c->destroyCalled_) {
                    // Set before the call, so that a nested free of the same tree, started from
                    // OnDestroy, does not call it again.
                    c->destroyCalled_ = true;
                    GuardedCall(c, "OnDestroy", [c] { c->OnDestroy(); });
                }
                if ((c = r.get()) && c->hasRoutines_) KillRoutines(c);
            }
        }
        if ((treeKnown = root.get() && shapeVersion_ == shape)) break;
    }
    s.comps.clear();
    s.fresh.clear();
    // A callback has already freed the root, and its tree with it, so s.tree must not be used any
    // more.
    if (!root.get()) return;
    if (!treeKnown) CollectTree(root.get(), s.tree, s.stack);
    // Tells an outer FreeObject that its collected tree is out of date; it collects again and does
    // not delete these objects a second time.
    ++shapeVersion_;
    for (SceneObject* o : s.tree)
        for (WorldListener* l : listeners_) l->OnObjectFreed(o);
    // Only the root needs unlinking from a survivor; the links further down lie between objects
    // that all go.
    if (Transform* p = rootObject->transform_->parent_) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), rootObject->transform_), v.end());
        rootObject->transform_->parent_ = nullptr;
    }
    for (SceneObject* o : s.tree) {
        // Every component of the tree is taken out of the world's lists before the first delete,
        // while the objects it may refer to still exist.
        for (Component* c : o->componentPtrs_) ForgetComponent(c);
        if (o->isTemplate_) templates_.erase(std::remove(templates_.begin(), templates_.end(), o), templates_.end());
    }
    for (SceneObject* o : s.tree) {
        // Leaves a null entry and keeps the object's slot_, so other slots stay valid and the
        // queue filter below can recognise this object.
        objects_[o->slot_].release();  // deleted below
        ++deadObjects_;
    }
    // What was queued for the end of the frame and goes now (freed at once, or in a tree freed
    // first) leaves the queues: they hold only records that are still there. A queued object is
    // going now when its place in the object list is empty; a component, when the world has
    // forgotten it.
    if (!destroyQueue_.empty())
        std::erase_if(destroyQueue_, [this](const SceneObject* q) { return objects_[q->slot_].get() != q; });
    if (!destroyComponents_.empty())
        std::erase_if(destroyComponents_, [](const Component* c) { return c->slot_ == kNoSlot; });
    // Deleted last, because the queue filters above still read slot_ from these records.
    for (SceneObject* o : s.tree) delete o;
    s.tree.clear();
}

void World::DestroyImmediate(SceneObject* obj) {
    if (!obj) return;
    // An object already queued by Destroy is accepted too: it is freed now, and FreeObject takes
    // it out of the queue.
    MarkDestroyed(obj);
    FreeObject(obj);
    Compact();
}

void World::RunDestroys() {
    // Callbacks may queue further destroys, so the queues are worked off in rounds. After 16
    // rounds the rest waits for the next call, so callbacks that keep destroying new things cannot
    // hang the frame.
    for (int guard = 0; guard < 16 && (!destroyQueue_.empty() || !destroyComponents_.empty()); ++guard) {
        // The queue is copied and cleared first: callbacks may add to it, and may free components
        // that are waiting here, which Held then reports as null.
        std::vector<Held<Component>> comps(destroyComponents_.begin(), destroyComponents_.end());
        destroyComponents_.clear();
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            if (c->created_ && c->enabled_ && c->live_) GuardedCall(c, "OnDisable", [c] { c->OnDisable(); });
            if (!(c = r.get())) continue;
            c->live_ = false;
            if (c->created_ && !c->destroyCalled_) {
                c->destroyCalled_ = true;
                GuardedCall(c, "OnDestroy", [c] { c->OnDestroy(); });
            }
            if ((c = r.get())) FreeComponent(c);
        }
        std::vector<Held<SceneObject>> objs(destroyQueue_.begin(), destroyQueue_.end());
        destroyQueue_.clear();
        for (auto& r : objs)
            if (SceneObject* o = r.get()) FreeObject(o);
    }
    Compact();
}

void World::Compact() {
    // Each list is rebuilt once at least half of it is dead, so a free costs a constant on average.
    if (deadComponents_ * 2 > allComponents_.size()) {
        size_t j = 0;
        for (Component* c : allComponents_)
            if (c) {
                c->slot_ = uint32_t(j);
                allComponents_[j++] = c;
            }
        allComponents_.resize(j);
        deadComponents_ = 0;
    }
    for (int l = 0; l < kListCount; ++l) {
        auto& v = lists_[l];
        // A running list is left as it is, since RunList walks it by index. Its stale count is
        // kept, so a later call can compact it.
        if (iterating_[l] || staleTicks_[l] * 2 <= v.size()) continue;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [l](TickEntry& e) {
                                   if (!e.c) return true;
                                   if (e.c->live_) return false;
                                   // Cleared with the entry, so that UpdateLive inserts the
                                   // component again when it next becomes live.
                                   e.c->inList_[l] = false;
                                   return true;
                               }),
                v.end());
        staleTicks_[l] = 0;
    }
    if (deadObjects_ * 2 > objects_.size()) {
        // The order is kept, so finds still return the object that was created first among equals.
        size_t j = 0;
        for (auto& o : objects_)
            if (o) {
                o->slot_ = uint32_t(j);
                objects_[j++] = std::move(o);
            }
        objects_.resize(j);
        deadObjects_ = 0;
    }
}

// ---- finds ------------------------------------------------------------------------------------
SceneObject* World::Find(std::string_view nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        // For "A/B/C" the root must be named "A", and its transform looks up "B/C". If that fails,
        // the search goes on to the next active root of the same name.
        std::string_view first = nameOrPath.substr(0, slash);
        for (auto& o : objects_)
            if (o && !o->IsDestroyed() && !o->isTemplate_ && !o->transform_->parent_ && o->name == first && o->activeInHierarchy_)
                if (Transform* t = o->transform_->Find(nameOrPath.substr(slash + 1)))
                    if (t->object()->activeInHierarchy_) return t->object();
        return nullptr;
    }
    // A name without a slash matches an active object at any depth, not just a root.
    for (auto& o : objects_)
        if (o && !o->IsDestroyed() && !o->isTemplate_ && o->activeInHierarchy_ && o->name == nameOrPath) return o.get();
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o && !o->IsDestroyed() && !o->isTemplate_ && o->activeInHierarchy_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> v;
    for (auto& o : objects_)
        if (o && !o->IsDestroyed() && !o->isTemplate_ && o->activeInHierarchy_ && o->tag == tag) v.push_back(o.get());
    return v;
}

// Unlike the finds above, this includes inactive roots.
std::vector<SceneObject*> World::RootObjects() const {
    std::vector<SceneObject*> v;
    for (auto& o : objects_)
        if (o && !o->IsDestroyed() && !o->isTemplate_ && !o->transform_->parent_) v.push_back(o.get());
    return v;
}

size_t World::ObjectCount() const {
    size_t n = 0;
    for (auto& o : objects_)
        if (o && !o->IsDestroyed() && !o->isTemplate_) ++n;
    return n;
}

// ---- ticks ------------------------------------------------------------------------------------
void World::RunStarts() {
    std::vector<Ref<Component>> q;
    // Taken out first, so components that become live during an OnStart go into the fresh queue
    // and start on the next call.
    q.swap(startQueue_);
    for (auto& r : q) {
        Component* c = r.get();
        if (!c) continue;
        c->startQueued_ = false;
        // A component switched off before its start is dropped here with startQueued_ cleared, so
        // UpdateLive queues it again when it returns.
        if (c->IsDestroyed() || !c->live_ || c->started_) continue;
        QV_CHECK(c->created_, "a component starts after its creation");
        c->started_ = true;
        GuardedCall(c, "OnStart", [c] { c->OnStart(); });
    }
}

void World::RunList(CallbackList list, void (Component::*fn)(), const char* what) {
    auto& v = lists_[list];
    iterating_[list] = true;
    size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = v[i].c;
        // Tested at each step, since an earlier callback in this pass may have removed, disabled
        // or destroyed the component. One that has not had its OnStart is passed over until then.
        if (!c || !c->live_ || c->destroyed_ || !c->started_) continue;
        try {
            (c->*fn)();
        } catch (...) {
            // A failure is logged and the pass goes on, so one component cannot keep the rest from
            // their tick.
            LogCallbackFailure(c, what);
        }
    }
    iterating_[list] = false;
    if (!pendingList_[list].empty()) {
        auto pend = std::move(pendingList_[list]);
        pendingList_[list].clear();
        // Inserted only after iterating_ is cleared. A component switched off again in the
        // meantime is inserted as well, and RunList skips it.
        for (Component* c : pend) InsertTick(list, c);
    }
}

void World::RunFixedStep() { RunList(kListFixedStep, &Component::OnFixedStep, "OnFixedStep"); }
void World::RunUpdate() { RunList(kListUpdate, &Component::OnUpdate, "OnUpdate"); }
void World::RunLateUpdate() { RunList(kListLateUpdate, &Component::OnLateUpdate, "OnLateUpdate"); }

void World::ForEachLive(uint32_t bit, const std::function<void(Component*)>& fn) const {
    // Gathered before the first call, because fn may create components and make allComponents_
    // reallocate. The second test drops those that an earlier call has disabled or marked
    // destroyed.
    std::vector<Component*> v;
    for (Component* c : allComponents_)
        if (c && c->live_ && !c->destroyed_ && (c->type_->callbacks & bit)) v.push_back(c);
    for (Component* c : v)
        if (c->live_ && !c->destroyed_) fn(c);
}

void World::SendAppPause(bool paused) {
    ForEachLive(kCbAppPause, [&](Component* c) { GuardedCall(c, "OnAppPause", [&] { c->OnAppPause(paused); }); });
}
void World::SendAppFocus(bool focused) {
    ForEachLive(kCbAppFocus, [&](Component* c) { GuardedCall(c, "OnAppFocus", [&] { c->OnAppFocus(focused); }); });
}

void World::RemoveListener(WorldListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// ---- delayed calls ----------------------------------------------------------------------------
void World::AddDelayedCall(Component* owner, std::string_view name, double due) {
    owner->hasDelayedCalls_ = true;
    delayed_.push_back({owner, std::string(name), due, nextSeq_++});
}

void World::CancelDelayedCalls(const Component* owner, std::string_view name) {
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [&](const DelayedCall& d) {
                                      Component* o = d.owner.get();
                                      // An empty name matches all of the owner's calls. Matching
                                      // entries whose owner is gone are swept out along the way.
                                      return (!o || o == owner) && (name.empty() || d.name == name);
                                  }),
                   delayed_.end());
}

bool World::HasDelayedCall(const Component* owner, std::string_view name) const {
    for (auto& d : delayed_)
        if (d.owner.get() == owner && (name.empty() || d.name == name)) return true;
    return false;
}

void World::RunDelayedCalls() {
    if (delayed_.empty()) return;
    double now = Time::GameD();
    std::vector<DelayedCall> due;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        // The small margin absorbs rounding: a call due at 0.1 + 0.2, stored as
        // 0.30000000000000004, still runs when the clock reads 0.3. Due calls leave delayed_
        // before any of them runs, so a callback may add new ones without disturbing this loop.
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    // Calls run by due time, then in the order they were added. Due 2.0 with seq 7, 1.5 with seq 9
    // and 2.0 with seq 3 run as 9, 3, 7.
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& d : due) {
        Component* c = d.owner.get();
        if (!c || c->IsDestroyed()) continue;
        GuardedCall(c, d.name.c_str(), [&] {
            if (!c->Calls().Call(d.name)) Log::Warning("No call named " + d.name + " on " + c->name());
        });
    }
}

// ---- routines ---------------------------------------------------------------------------------
uint64_t World::StartRoutine(Component* owner, Routine r) {
    if (!owner || owner->IsDestroyed() || !owner->object()->activeInHierarchy()) {
        Log::Error("A routine cannot start on an inactive or destroyed component");
        return 0;
    }
    auto st = std::make_unique<RoutineState>();
    st->id = nextRoutine_++;
    st->owner = owner;
    st->handle = r.Release();
    if (!st->handle) return 0;
    RoutineState* raw = st.get();
    // Entered in both tables before the first resume, so the body can already be found by
    // RoutineOwner and stopped through its owner.
    routines_.push_back(std::move(st));
    routinesOf_[owner].push_back(raw);
    owner->hasRoutines_ = true;
    // The body runs at once, within this call, up to its first suspension or its end.
    ResumeRoutine(*raw);
    return raw->id;
}

void World::ResumeRoutine(RoutineState& r) {
    // The condition just met is dropped before the body goes on and sets its next one.
    r.handle.promise().wait = {};
    // If the body destroys its own component, KillRoutines sees this flag and leaves alone the
    // frame that is still executing.
    r.running = true;
    r.handle.resume();
    r.running = false;
    if (!r.handle.done()) return;
    if (auto e = r.handle.promise().error) {
        r.handle.promise().error = nullptr;
        // Thrown again only to make it the current exception, which the logging needs. It never
        // leaves this function, so the caller's loop over the other routines goes on.
        try {
            std::rethrow_exception(e);
        } catch (...) {
            if (Component* c = r.owner.get()) LogCallbackFailure(c, "Routine");
            else Log::Error("A routine failed: " + Log::CurrentExceptionText());
        }
    }
    r.finished = true;
}

// Only marks the routine, so one may stop itself: its body runs on to the next suspension, and
// RunRoutines frees the frame later.
void World::StopRoutine(uint64_t id) {
    for (auto& r : routines_)
        if (r->id == id) r->finished = true;
}

void World::StopRoutines(const Component* owner) {
    if (!owner->hasRoutines_) return;
    if (auto it = routinesOf_.find(owner); it != routinesOf_.end())
        for (RoutineState* r : it->second) r->finished = true;
}

void World::RunRoutines(bool endOfFrame) {
    // Routines started by a body in this pass lie beyond n and wait for the next one. Access is by
    // index, as such a start may reallocate routines_.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState& r = *routines_[i];
        if (r.finished) continue;
        Component* c = r.owner.get();
        if (!c || c->IsDestroyed() || !c->object()->activeInHierarchy()) {
            r.finished = true;
            continue;
        }
        const WaitState& w = r.handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitKind::None:
            // A wait noted in frame 10 is ready from frame 11 on, so a routine resumes at most
            // once per frame this way. The end-of-frame pass leaves it alone.
            case WaitKind::NextFrame: ready = !endOfFrame && Time::Frame() > w.frame; break;
            case WaitKind::EndOfFrame: ready = endOfFrame; break;
            case WaitKind::RealMs: ready = !endOfFrame && Time::RealD() >= w.until; break;
            case WaitKind::GameMs: ready = !endOfFrame && Time::GameD() >= w.until; break;
            case WaitKind::Until: ready = !endOfFrame && w.predicate && w.predicate(); break;
            case WaitKind::Routine: {
                // Ready once no unfinished routine has the child's id, so a child that was stopped
                // or already erased also releases its parent. If the child stands later in the
                // list, the parent notices its end in the next pass.
                ready = true;
                for (auto& o : routines_)
                    if (o->id == w.childId && !o->finished) ready = false;
                ready = ready && !endOfFrame;
                break;
            }
        }
        if (ready) ResumeRoutine(r);
    }
    // Finished routines go (their frames are freed here, outside any resume; a frame's locals may
    // start new routines as they go).
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineState* r = routines_[i].get();
        if (!r->finished) continue;
        // Only an owner that still exists has an entry to tidy; for a freed one ForgetComponent
        // has already removed it.
        if (Component* c = r->owner.get(); c && c->hasRoutines_) {
            if (auto it = routinesOf_.find(c); it != routinesOf_.end()) {
                auto& v = it->second;
                v.erase(std::remove(v.begin(), v.end(), r), v.end());
                if (v.empty()) {
                    routinesOf_.erase(it);
                    c->hasRoutines_ = false;
                }
            }
        }
        if (r->handle) {
            Routine::Handle h = r->handle;
            r->handle = {};
            h.destroy();
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->finished; }),
                    routines_.end());
}

// Lets code that has only the coroutine handle find its component. The result is null for an
// unknown handle and also when the owner has been freed.
Component* World::RoutineOwner(std::coroutine_handle<> h) const {
    for (auto& r : routines_)
        if (r->handle == h) return r->owner.get();
    return nullptr;
}

}  // namespace eng
