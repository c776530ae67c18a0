#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace eng {

struct World::RoutineState {
    uint64_t id;
    Ref<Component> owner;
    Routine::Handle handle;
    bool finished = false;
};

World::World() {
    if (!current_) current_ = this;
}

World::~World() {
    Clear();
    if (current_ == this) current_ = nullptr;
}

void World::Clear() {
    // Tear down without callbacks into a half-gone world.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    delayed_.clear();
    for (auto& o : objects_)
        for (WorldListener* l : std::vector<WorldListener*>(listeners_)) l->OnObjectFreed(o.get());
    for (auto& o : objects_) {
        o->componentPtrs_.clear();
        o->components_.clear();
    }
    objects_.clear();
    templates_.clear();
    allComponents_.clear();
    for (int l = 0; l < kListCount; ++l) {
        lists_[l].clear();
        pendingList_[l].clear();
    }
    startQueue_.clear();
    destroyQueue_.clear();
    destroyComponents_.clear();
}

// ---- building ---------------------------------------------------------------------------------
SceneObject* World::NewObject(std::string_view name, Transform* parent, bool isTemplate) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject());
    SceneObject* o = obj.get();
    o->name = std::string(name);
    o->world_ = this;
    o->seq_ = nextSeq_++;
    o->building_ = true;
    o->isTemplate_ = isTemplate || (parent && parent->object()->IsTemplate());
    auto t = std::make_unique<Transform>();
    t->object_ = o;
    t->type_ = &TypeOf<Transform>();
    t->seq_ = nextSeq_++;
    o->transform_ = t.get();
    o->componentPtrs_.push_back(t.get());
    o->components_.push_back(std::move(t));
    if (parent) {
        o->transform_->parent_ = parent;
        parent->children_.push_back(o->transform_);
        if (!o->isTemplate_) o->sceneId_ = parent->object()->sceneId_;
    }
    objects_.push_back(std::move(obj));
    return o;
}

Component* World::NewComponent(SceneObject* obj, const TypeInfo& type) {
    Component* c = type.create();
    c->object_ = obj;
    c->type_ = &type;
    c->seq_ = nextSeq_++;
    obj->components_.emplace_back(c);
    obj->componentPtrs_.push_back(c);
    allComponents_.push_back(c);
    if (!obj->building_ && obj->activeInHierarchy_) {
        c->created_ = true;
        c->OnCreate();
        if (c->enabled_ && !c->IsDestroyed() && obj->activeInHierarchy_) c->OnEnable();
        UpdateLive(c);
    }
    return c;
}

void World::FinishBuild(SceneObject* root) {
    root->building_ = false;
    for (Transform* c : root->transform_->children_) FinishBuild(c->object());
}

void World::ActivateTree(SceneObject* root) { ActivateTrees({root}); }

void World::ActivateTrees(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) {
        if (r->IsDestroyed() || r->isTemplate_) continue;
        Transform* p = r->transform_->parent_;
        SetHierarchyActive(r, p ? p->object()->activeInHierarchy_ : true);
    }
}

SceneObject* World::CreateObject(std::string_view name, Transform* parent) {
    SceneObject* o = NewObject(name, parent, false);
    FinishBuild(o);
    ActivateTree(o);
    return o;
}

SceneObject* World::CreateTemplate(std::string_view name) {
    SceneObject* o = NewObject(name, nullptr, true);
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
void World::UpdateLive(Component* c) {
    SceneObject* o = c->object_;
    bool live = c->created_ && c->enabled_ && !c->IsDestroyed() && o->activeInHierarchy_ && !o->isTemplate_;
    if (live == c->live_) return;
    c->live_ = live;
    if (!live) return;
    uint32_t mask = c->type_->callbacks;
    static constexpr uint32_t bits[kListCount] = {kCbFixedStep, kCbUpdate, kCbLateUpdate};
    for (int l = 0; l < kListCount; ++l) {
        if (!(mask & bits[l]) || c->inList_[l]) continue;
        c->inList_[l] = true;
        if (iterating_[l]) {
            pendingList_[l].push_back(c);
        } else {
            auto& v = lists_[l];
            auto key = [](const Component* x) { return std::make_pair(x->type_->tickOrder, x->seq_); };
            v.insert(std::upper_bound(v.begin(), v.end(), c,
                                      [&](const Component* a, const Component* b) { return key(a) < key(b); }),
                     c);
        }
    }
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        startQueue_.push_back(c);
    }
}

void World::CreateAndEnable(SceneObject* o) {
    // Components added by these callbacks run their own callbacks when they are added.
    size_t n = o->componentPtrs_.size();
    for (size_t i = 0; i < n && i < o->componentPtrs_.size(); ++i) {
        Component* c = o->componentPtrs_[i];
        if (c->IsDestroyed() || !o->activeInHierarchy_) continue;
        if (!c->created_) {
            c->created_ = true;
            c->OnCreate();
        }
        if (c->enabled_ && !c->IsDestroyed() && o->activeInHierarchy_) c->OnEnable();
        UpdateLive(c);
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
    o->activeInHierarchy_ = active;
    if (active) {
        CreateAndEnable(o);
    } else {
        for (Component* c : std::vector<Component*>(o->componentPtrs_)) {
            if (c->created_ && c->enabled_ && c->live_) c->OnDisable();
            UpdateLive(c);
            StopRoutines(c);
        }
    }
    for (WorldListener* l : listeners_) l->OnActiveChanged(o);
    for (Transform* c : std::vector<Transform*>(o->transform_->children_))
        if (o->activeInHierarchy_ == active) SetHierarchyActive(c->object(), active);
}

// ---- clone ------------------------------------------------------------------------------------
SceneObject* World::CloneTree(const SceneObject* src, Transform* parent, RefRemap& map,
                              std::vector<std::pair<Component*, const Component*>>& comps, bool isTemplate) {
    SceneObject* o = NewObject(src->name, parent, isTemplate);
    o->tag = src->tag;
    o->layer_ = src->layer_;
    o->activeSelf_ = src->activeSelf_;
    o->transform_->localPos_ = src->transform_->localPos_;
    o->transform_->localRot_ = src->transform_->localRot_;
    o->transform_->localScale_ = src->transform_->localScale_;
    map[src] = o;
    map[src->transform_] = o->transform_;
    for (Component* sc : src->componentPtrs_) {
        if (sc == src->transform_ || sc->IsDestroyed()) continue;
        if (!sc->type_->create) {
            Log::Error("Cannot clone component " + sc->type_->name + " of " + src->name);
            continue;
        }
        Component* c = NewComponent(o, *sc->type_);
        c->enabled_ = sc->enabled_;
        map[sc] = c;
        comps.emplace_back(c, sc);
    }
    for (Transform* ct : src->transform_->children_)
        if (!ct->object()->IsDestroyed()) CloneTree(ct->object(), o->transform_, map, comps);
    return o;
}

SceneObject* World::CloneForBuild(const SceneObject* original, Transform* parent, bool isTemplate) {
    if (!original) {
        Log::Error("Clone of a null object");
        return nullptr;
    }
    RefRemap map;
    std::vector<std::pair<Component*, const Component*>> comps;
    SceneObject* root = CloneTree(original, parent, map, comps, isTemplate);
    for (auto& [dst, src] : comps)
        for (const FieldDesc& f : dst->type_->GetFields().List()) {
            f.copy(dst, src);
            if (f.remap) f.remap(dst, map);
        }
    root->transform_->MarkDirty();
    return root;
}

SceneObject* World::Clone(const SceneObject* original, Transform* parent) {
    SceneObject* root = CloneForBuild(original, parent);
    if (!root) return nullptr;
    root->name = original->name + "(Clone)";
    FinishBuild(root);
    ActivateTree(root);
    return root;
}

SceneObject* World::Clone(const SceneObject* original, const Vec3& pos, const Quat& rot, Transform* parent) {
    SceneObject* root = CloneForBuild(original, parent);
    if (!root) return nullptr;
    root->name = original->name + "(Clone)";
    root->transform_->SetPositionAndRotation(pos, rot);
    FinishBuild(root);
    ActivateTree(root);
    return root;
}

// ---- destruction ------------------------------------------------------------------------------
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
    if (dynamic_cast<Transform*>(c)) {
        Destroy(c->object());
        return;
    }
    c->destroyed_ = true;
    destroyComponents_.push_back(c);
}

void World::FreeObject(SceneObject* root) {
    std::vector<SceneObject*> tree;
    std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
        tree.push_back(o);
        for (Transform* c : o->transform_->children_) collect(c->object());
    };
    collect(root);
    for (SceneObject* o : tree) {
        bool wasActive = o->activeInHierarchy_;
        o->activeInHierarchy_ = false;
        for (Component* c : o->componentPtrs_) {
            if (wasActive && c->created_ && c->enabled_ && c->live_) c->OnDisable();
            c->live_ = false;
        }
    }
    for (SceneObject* o : tree)
        for (Component* c : o->componentPtrs_) {
            if (c->created_) c->OnDestroy();
            StopRoutines(c);
            CancelDelayedCalls(c, {});
        }
    for (SceneObject* o : tree)
        for (WorldListener* l : listeners_) l->OnObjectFreed(o);
    if (Transform* p = root->transform_->parent_) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), root->transform_), v.end());
        root->transform_->parent_ = nullptr;
    }
    for (SceneObject* o : tree) {
        for (Component* c : o->componentPtrs_) {
            auto it = std::find(allComponents_.begin(), allComponents_.end(), c);
            if (it != allComponents_.end()) *it = nullptr;
        }
        templates_.erase(std::remove(templates_.begin(), templates_.end(), o), templates_.end());
    }
    std::vector<const SceneObject*> dead(tree.begin(), tree.end());
    std::sort(dead.begin(), dead.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<SceneObject>& o) {
                                      return std::binary_search(dead.begin(), dead.end(), o.get());
                                  }),
                   objects_.end());
    listsDirty_ = true;
}

void World::DestroyImmediate(SceneObject* obj) {
    if (!obj) return;
    MarkDestroyed(obj);
    FreeObject(obj);
    CompactLists();
}

void World::RunDestroys() {
    for (int guard = 0; guard < 16 && (!destroyQueue_.empty() || !destroyComponents_.empty()); ++guard) {
        std::vector<Ref<Component>> comps(destroyComponents_.begin(), destroyComponents_.end());
        destroyComponents_.clear();
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            SceneObject* o = c->object_;
            if (c->created_ && c->enabled_ && c->live_) c->OnDisable();
            c->live_ = false;
            if (c->created_) c->OnDestroy();
            StopRoutines(c);
            CancelDelayedCalls(c, {});
            auto it = std::find(allComponents_.begin(), allComponents_.end(), c);
            if (it != allComponents_.end()) *it = nullptr;
            o->componentPtrs_.erase(std::remove(o->componentPtrs_.begin(), o->componentPtrs_.end(), c),
                                    o->componentPtrs_.end());
            o->components_.erase(std::remove_if(o->components_.begin(), o->components_.end(),
                                                [&](auto& u) { return u.get() == c; }),
                                 o->components_.end());
            listsDirty_ = true;
        }
        std::vector<Ref<SceneObject>> objs(destroyQueue_.begin(), destroyQueue_.end());
        destroyQueue_.clear();
        for (auto& r : objs)
            if (SceneObject* o = r.get()) FreeObject(o);
    }
    if (listsDirty_) CompactLists();
}

void World::CompactLists() {
    listsDirty_ = false;
    allComponents_.erase(std::remove(allComponents_.begin(), allComponents_.end(), nullptr), allComponents_.end());
    // Entries of freed components go; so do entries of components no longer live.
    std::vector<const Component*> alive(allComponents_.begin(), allComponents_.end());
    std::sort(alive.begin(), alive.end());
    auto isAlive = [&](const Component* c) { return std::binary_search(alive.begin(), alive.end(), c); };
    for (int l = 0; l < kListCount; ++l) {
        auto& v = lists_[l];
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](Component* c) {
                                   if (!isAlive(c)) return true;
                                   if (!c->live_) {
                                       c->inList_[l] = false;
                                       return true;
                                   }
                                   return false;
                               }),
                v.end());
    }
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), [&](Component* c) { return !isAlive(c); }),
                      startQueue_.end());
}

// ---- finds ------------------------------------------------------------------------------------
SceneObject* World::Find(std::string_view nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        for (auto& o : objects_)
            if (!o->IsDestroyed() && !o->isTemplate_ && !o->transform_->parent_ && o->name == first && o->activeInHierarchy_)
                if (Transform* t = o->transform_->Find(nameOrPath.substr(slash + 1)))
                    if (t->object()->activeInHierarchy_) return t->object();
        return nullptr;
    }
    for (auto& o : objects_)
        if (!o->IsDestroyed() && !o->isTemplate_ && o->activeInHierarchy_ && o->name == nameOrPath) return o.get();
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->IsDestroyed() && !o->isTemplate_ && o->activeInHierarchy_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> v;
    for (auto& o : objects_)
        if (!o->IsDestroyed() && !o->isTemplate_ && o->activeInHierarchy_ && o->tag == tag) v.push_back(o.get());
    return v;
}

std::vector<SceneObject*> World::RootObjects() const {
    std::vector<SceneObject*> v;
    for (auto& o : objects_)
        if (!o->IsDestroyed() && !o->isTemplate_ && !o->transform_->parent_) v.push_back(o.get());
    return v;
}

size_t World::ObjectCount() const {
    size_t n = 0;
    for (auto& o : objects_)
        if (!o->IsDestroyed() && !o->isTemplate_) ++n;
    return n;
}

// ---- ticks ------------------------------------------------------------------------------------
namespace {
void Guarded(Component* c, const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + c->Type().name + " on " + c->name() + " failed: " + e.what());
    }
}
}  // namespace

void World::RunStarts() {
    std::vector<Component*> q;
    q.swap(startQueue_);
    for (Component* c : q) {
        c->startQueued_ = false;
        if (c->IsDestroyed() || !c->live_ || c->started_) continue;
        c->started_ = true;
        Guarded(c, "OnStart", [c] { c->OnStart(); });
    }
}

void World::RunList(CallbackList list, void (Component::*fn)()) {
    auto& v = lists_[list];
    iterating_[list] = true;
    size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = v[i];
        if (!c->live_ || c->destroyed_ || !c->started_) continue;
        try {
            (c->*fn)();
        } catch (const std::exception& e) {
            Log::Error(c->Type().name + " on " + c->name() + " failed: " + e.what());
        }
    }
    iterating_[list] = false;
    if (!pendingList_[list].empty()) {
        auto pend = std::move(pendingList_[list]);
        pendingList_[list].clear();
        auto key = [](const Component* x) { return std::make_pair(x->type_->tickOrder, x->seq_); };
        for (Component* c : pend)
            v.insert(std::upper_bound(v.begin(), v.end(), c,
                                      [&](const Component* a, const Component* b) { return key(a) < key(b); }),
                     c);
    }
}

void World::RunFixedStep() { RunList(kListFixedStep, &Component::OnFixedStep); }
void World::RunUpdate() { RunList(kListUpdate, &Component::OnUpdate); }
void World::RunLateUpdate() { RunList(kListLateUpdate, &Component::OnLateUpdate); }

void World::ForEachLive(uint32_t bit, const std::function<void(Component*)>& fn) const {
    std::vector<Component*> v;
    for (Component* c : allComponents_)
        if (c && c->live_ && !c->destroyed_ && (c->type_->callbacks & bit)) v.push_back(c);
    for (Component* c : v)
        if (c->live_ && !c->destroyed_) fn(c);
}

void World::SendAppPause(bool paused) {
    ForEachLive(kCbAppPause, [&](Component* c) { Guarded(c, "OnAppPause", [&] { c->OnAppPause(paused); }); });
}
void World::SendAppFocus(bool focused) {
    ForEachLive(kCbAppFocus, [&](Component* c) { Guarded(c, "OnAppFocus", [&] { c->OnAppFocus(focused); }); });
}

void World::RemoveListener(WorldListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// ---- delayed calls ----------------------------------------------------------------------------
void World::AddDelayedCall(Component* owner, std::string_view name, double due) {
    delayed_.push_back({owner, std::string(name), due, nextSeq_++});
}

void World::CancelDelayedCalls(const Component* owner, std::string_view name) {
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [&](const DelayedCall& d) {
                                      Component* o = d.owner.get();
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
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& d : due) {
        Component* c = d.owner.get();
        if (!c || c->IsDestroyed()) continue;
        Guarded(c, d.name.c_str(), [&] {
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
    routines_.push_back(std::move(st));
    ResumeRoutine(*raw);
    return raw->id;
}

void World::ResumeRoutine(RoutineState& r) {
    r.handle.promise().wait = {};
    r.handle.resume();
    if (r.handle.done()) {
        if (auto e = r.handle.promise().error) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                Component* c = r.owner.get();
                Log::Error("Routine of " + (c ? c->Type().name + " on " + c->name() : std::string("?")) +
                           " failed: " + ex.what());
            }
        }
        r.finished = true;
    }
}

void World::StopRoutine(uint64_t id) {
    for (auto& r : routines_)
        if (r->id == id) r->finished = true;
}

void World::StopRoutines(const Component* owner) {
    for (auto& r : routines_)
        if (r->owner.get() == owner) r->finished = true;
}

void World::RunRoutines(bool endOfFrame) {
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
            case WaitKind::NextFrame: ready = !endOfFrame && Time::Frame() > w.frame; break;
            case WaitKind::EndOfFrame: ready = endOfFrame; break;
            case WaitKind::RealMs: ready = !endOfFrame && Time::RealD() >= w.until; break;
            case WaitKind::GameMs: ready = !endOfFrame && Time::GameD() >= w.until; break;
            case WaitKind::Until: ready = !endOfFrame && w.predicate && w.predicate(); break;
            case WaitKind::Routine: {
                ready = true;
                for (auto& o : routines_)
                    if (o->id == w.childId && !o->finished) ready = false;
                ready = ready && !endOfFrame;
                break;
            }
        }
        if (ready) ResumeRoutine(r);
    }
    // Finished routines go (their frames are freed here, outside any resume).
    for (auto& r : routines_)
        if (r->finished && r->handle) {
            r->handle.destroy();
            r->handle = {};
        }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->finished; }),
                    routines_.end());
}

// Awaiting a routine inside a routine: start it under the same owner and wait for its end.
void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    World* w = World::Current();
    Component* owner = nullptr;
    for (auto& r : w->routines_)
        if (r->handle == parent) owner = r->owner.get();
    auto& wait = parent.promise().wait;
    wait = {};
    wait.kind = WaitKind::Routine;
    if (!owner) return;
    wait.childId = w->StartRoutine(owner, std::move(*this));
}

namespace detail {
void FillNextFrame(WaitState& w) {
    w = {};
    w.kind = WaitKind::NextFrame;
    w.frame = Time::Frame();
}
void FillEndOfFrame(WaitState& w) {
    w = {};
    w.kind = WaitKind::EndOfFrame;
}
void FillRealMs(WaitState& w, double ms) {
    w = {};
    w.kind = WaitKind::RealMs;
    w.until = Time::RealD() + ms / 1000.0;
}
void FillGameMs(WaitState& w, double ms) {
    w = {};
    w.kind = WaitKind::GameMs;
    w.until = Time::GameD() + ms / 1000.0;
}
}  // namespace detail

}  // namespace eng
