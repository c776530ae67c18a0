#pragma once
// The world: every live scene object, the templates outside it, the tick lists, routines and
// delayed calls, and deferred destruction.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"

namespace eng {

// Facilities hook into the world's life (physics re-filters on layer changes, renderers track
// their components, ...).
class WorldListener {
public:
    virtual ~WorldListener() = default;
    virtual void OnLayerChanged(SceneObject*) {}
    virtual void OnActiveChanged(SceneObject*) {}
    virtual void OnObjectFreed(SceneObject*) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    // Frees every object and routine without callbacks (teardown: facilities still exist).
    void Clear();
    World& operator=(const World&) = delete;

    // The world the game runs in (one at a time).
    static World* Current() { return current_; }

    // A new active object at the top level (or under parent), with its callbacks already run.
    SceneObject* CreateObject(std::string_view name, Transform* parent = nullptr);
    // A new object outside the world, never ticked: the root of a template built in code.
    SceneObject* CreateTemplate(std::string_view name);

    // Deep copy with every component's fields; references inside the tree point into the copy.
    // The copy is named original + "(Clone)" before any callback runs. Without a parent it goes
    // to the top level; its local pose is the original's.
    SceneObject* Clone(const SceneObject* original, Transform* parent = nullptr);
    SceneObject* Clone(const SceneObject* original, const Vec3& pos, const Quat& rot, Transform* parent = nullptr);
    // The same deep copy, still being built (no callbacks yet, the original's name kept): content
    // loading instances templates with it and finishes the tree with the rest of the scene.
    SceneObject* CloneForBuild(const SceneObject* original, Transform* parent, bool isTemplate = false);

    // Takes effect at the end of the frame.
    void Destroy(SceneObject* obj);
    void Destroy(Component* c);
    // Frees now (tests and teardown only).
    void DestroyImmediate(SceneObject* obj);

    // Finds skip destroyed objects and templates.
    SceneObject* Find(std::string_view nameOrPath) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    std::vector<SceneObject*> RootObjects() const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : allComponents_)
            if (c && Visible(c, includeInactive))
                if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> v;
        for (Component* c : allComponents_)
            if (c && Visible(c, includeInactive))
                if (T* t = dynamic_cast<T*>(c)) v.push_back(t);
        return v;
    }
    // Templates are kept by name (content loads them on first use).
    SceneObject* FindTemplate(std::string_view name) const;
    void AddTemplate(SceneObject* root);
    size_t ObjectCount() const;

    // The tick passes (the engine calls these in frame order).
    void RunStarts();
    void RunFixedStep();
    void RunUpdate();
    void RunLateUpdate();
    void RunDelayedCalls();
    void RunRoutines(bool endOfFrame);
    void RunDestroys();
    void SendAppPause(bool paused);
    void SendAppFocus(bool focused);
    // Components with a given callback among the live ones (render hooks, contacts).
    void ForEachLive(uint32_t callbackBit, const std::function<void(Component*)>& fn) const;

    // Moves on whenever the shape of the trees changes (objects made, re-parented, reordered or
    // freed, components added): a pass that walked a tree may keep what it found while it stands.
    uint64_t shapeVersion() const { return shapeVersion_; }

    void AddListener(WorldListener* l) { listeners_.push_back(l); }
    void RemoveListener(WorldListener* l);

    // Building trees without callbacks (content loading, clones): build, then Activate.
    SceneObject* NewObject(std::string_view name, Transform* parent, bool isTemplate);
    Component* NewComponent(SceneObject* obj, const TypeInfo& type);
    void FinishBuild(SceneObject* root);
    // Runs OnCreate / OnEnable over a finished tree (all OnCreate before any OnStart).
    void ActivateTree(SceneObject* root);
    void ActivateTrees(const std::vector<SceneObject*>& roots);

    // Routines and delayed calls (components call these).
    uint64_t StartRoutine(Component* owner, Routine r);
    void StopRoutine(uint64_t id);
    void StopRoutines(const Component* owner);
    void AddDelayedCall(Component* owner, std::string_view name, double dueGameSeconds);
    void CancelDelayedCalls(const Component* owner, std::string_view name);
    bool HasDelayedCall(const Component* owner, std::string_view name) const;

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;
    friend class Routine;
    friend class Engine;
    struct DelayedCall {
        Ref<Component> owner;
        std::string name;
        double due;
        uint64_t seq;
    };
    // A tick list entry keeps its sort key, so a freed component's entry is found by search and
    // cleared in place; cleared and no longer live entries go when a list is compacted.
    struct TickEntry {
        Component* c;
        int order;
        uint64_t seq;
    };

    static bool Visible(const Component* c, bool includeInactive) {
        const SceneObject* o = c->object();
        if (c->IsDestroyed() || o->IsTemplate()) return false;
        return includeInactive || (o->activeInHierarchy() && c->enabled());
    }
    void UpdateLive(Component* c);
    void SetHierarchyActive(SceneObject* o, bool parentActive);
    void CreateAndEnable(SceneObject* o);
    void MarkDestroyed(SceneObject* o);
    void RunList(CallbackList list, void (Component::*fn)(), const char* what);
    void InsertTick(int list, Component* c);
    void RemoveTicks(Component* c);
    void Compact();
    struct FreeScratch;
    void FreeObject(SceneObject* o);
    void FreeComponent(Component* c);
    void ForgetComponent(Component* c);
    void KillRoutines(Component* c);
    SceneObject* CopyTree(const SceneObject* original, Transform* parent, bool isTemplate = false);
    void ResumeRoutine(RoutineState& r);
    // The component whose routine runs in frame h (null when none does).
    Component* RoutineOwner(std::coroutine_handle<> h) const;

    static inline World* current_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> objects_;  // freed objects leave a null until compacted
    std::vector<SceneObject*> templates_;
    std::vector<Component*> allComponents_;              // likewise
    size_t deadObjects_ = 0;
    size_t deadComponents_ = 0;
    std::vector<TickEntry> lists_[kListCount];
    std::vector<Component*> pendingList_[kListCount];
    size_t staleTicks_[kListCount] = {};
    bool iterating_[kListCount] = {};
    std::vector<Ref<Component>> startQueue_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> destroyComponents_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    // The routines of each component that has any (Component::hasRoutines_), so a component's
    // own go with it without a look at the others.
    std::unordered_map<const Component*, std::vector<RoutineState*>> routinesOf_;
    std::vector<std::unique_ptr<FreeScratch>> freeScratch_;
    int freeDepth_ = 0;
    std::vector<DelayedCall> delayed_;
    std::vector<WorldListener*> listeners_;
    uint64_t nextSeq_ = 1;
    uint64_t nextRoutine_ = 1;
    // Counts changes to the shape of the trees: objects made, moved or freed, components added.
    // A destroy whose callbacks changed nothing needs no second look at the tree.
    uint64_t shapeVersion_ = 0;
};

}  // namespace eng
