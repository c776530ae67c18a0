#pragma once
// The object pool: objects that appear and disappear often (projectiles, ammunition boxes, door
// animations, weapon props) are handed out again instead of being made anew. Keyed by the source
// template; grows on demand and never shrinks, except that an object its user destroyed is
// dropped from the pool.
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_CachObj : public eng::Component {
public:
    struct Item {
        eng::Ref<eng::SceneObject> fromObject;  // the pool key
        eng::Ref<eng::SceneObject> obj;         // the pooled instance
        bool isUsed = true;
        // Frees the entry: deactivated and parked under the pool.
        void ReturnToCach();
    };

    // Entries in creation order.
    std::vector<std::shared_ptr<Item>> items;

    // The pool; made as the object "CachObj" under the scene root when it does not exist.
    static RQ_CachObj* me();

    // The first free instance of the template (activated, otherwise as it was left), or a new one
    // under the pool. Callers place and re-parent it.
    eng::SceneObject* Get(eng::SceneObject* fromObject);
    eng::SceneObject* Get(eng::Vec3 pos, eng::Quat rot, eng::SceneObject* fromObject);
    // Adopts an object the pool did not make (it stays active and used). An object already in the
    // pool logs an error and keeps its entry.
    Item* ReturnToCach(eng::SceneObject* obj, eng::SceneObject* fromObject);
    // The entry of a pooled object (null when it is not in the pool).
    std::shared_ptr<Item> ItemOf(const eng::SceneObject* obj) const {
        for (const auto& it : items)
            if (it->obj.get() == obj) return it;
        return nullptr;
    }
    // Frees every used entry whose object carries a T.
    template <class T>
    void AllByTypeReturnToCach() {
        DropDead();
        for (size_t i = 0; i < items.size(); ++i) {
            Item& it = *items[i];
            if (it.isUsed && it.obj && it.obj->GetComponent<T>()) it.ReturnToCach();
        }
    }

    void OnDestroy() override;

private:
    // Entries whose object was destroyed by its user are never read again.
    void DropDead();
    static inline eng::Ref<RQ_CachObj> me_;
};
