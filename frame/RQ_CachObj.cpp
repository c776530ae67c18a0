/*
 * Lends out clones by template and takes them back for later use. Get marks an entry as used, and
 * Item::ReturnToCach frees it again, while the pool's own ReturnToCach adopts an outside object
 * instead. Get and the adopting call drop dead entries before searching, so the loops after that
 * can use the object without a check.
 */
#include "frame/RQ_CachObj.h"

#include <algorithm>

#include "frame/Quorvane.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

QV_COMPONENT(RQ_CachObj);

RQ_CachObj* RQ_CachObj::me() {
    if (me_.IsLive()) return me_.get();
    eng::World* w = eng::World::Current();
    if (!w) return nullptr;
    // Without a scene root the pool object is created with no parent.
    Quorvane* root = Quorvane::me();
    eng::SceneObject* o = w->CreateObject("CachObj", root ? root->transform() : nullptr);
    me_ = o->AddComponent<RQ_CachObj>();
    return me_.get();
}

void RQ_CachObj::OnDestroy() {
    if (me_.get() == this) me_.Reset();
}

void RQ_CachObj::DropDead() {
    // This releases only the pool's share of an entry; a caller holding the pointer from ItemOf
    // keeps a valid Item whose object is dead.
    items.erase(std::remove_if(items.begin(), items.end(), [](const std::shared_ptr<Item>& it) { return !it->obj.IsLive(); }),
                items.end());
}

eng::SceneObject* RQ_CachObj::Get(eng::SceneObject* fromObject) {
    if (!fromObject) return nullptr;
    DropDead();
    for (auto& it : items)
        if (!it->isUsed && it->fromObject.get() == fromObject) {
            it->isUsed = true;
            it->obj->SetActive(true);
            return it->obj.get();
        }
    eng::SceneObject* obj = object()->world()->Clone(fromObject, transform());
    auto item = std::make_shared<Item>();
    item->fromObject = fromObject;
    item->obj = obj;
    item->isUsed = true;
    items.push_back(std::move(item));
    return obj;
}

eng::SceneObject* RQ_CachObj::Get(eng::Vec3 pos, eng::Quat rot, eng::SceneObject* fromObject) {
    eng::SceneObject* obj = Get(fromObject);
    if (obj) obj->transform()->SetPositionAndRotation(pos, rot);
    return obj;
}

RQ_CachObj::Item* RQ_CachObj::ReturnToCach(eng::SceneObject* obj, eng::SceneObject* fromObject) {
    if (!obj) return nullptr;
    DropDead();
    for (auto& it : items)
        if (it->obj.get() == obj) {
            eng::Log::Error("Already exists in CachObj " + obj->name);
            return it.get();
        }
    obj->transform()->SetParent(transform(), true);
    auto item = std::make_shared<Item>();
    item->fromObject = fromObject;
    item->obj = obj;
    // Get will not hand the object out until Item::ReturnToCach has cleared this flag.
    item->isUsed = true;
    items.push_back(item);
    return item.get();
}

void RQ_CachObj::Item::ReturnToCach() {
    // Cleared even when the object is gone; DropDead removes such an entry later.
    isUsed = false;
    eng::SceneObject* o = obj.get();
    if (!o || o->IsDestroyed()) return;
    o->SetActive(false);
    RQ_CachObj* pool = RQ_CachObj::me();
    // The user may have moved the object under another parent; bringing it back keeps it from
    // being destroyed along with that parent.
    if (pool && o->transform()->parent() != pool->transform()) o->transform()->SetParent(pool->transform(), true);
}
