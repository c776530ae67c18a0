/*
 * Lends out actors and takes them back. A request is met from the free list or by cloning a
 * template, and the actor then sits in used_items until ToFreeArr returns it. Choosing a template
 * also rewrites isNeedCreateNew, which the next GetOrCreate reads to decide whether cloning comes
 * before reuse.
 */
#include "ai/RQ_ControlArray.h"

#include "ai/RQ_Spawn.h"
#include "ai/RQ_TrafficItem.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_Created.h"

void RQ_ControlArray::OnCreate() {
    const int t = int(type);
    if (t >= 0 && t < int(instances.size())) instances[size_t(t)] = this;
    CreatedCountByType.assign(controls.size(), 0);
}

void RQ_ControlArray::OnDestroy() {
    // Only slots still pointing here are cleared, so a pool whose slot was taken over by a later
    // one of the same type leaves its successor registered.
    for (auto& r : instances)
        if (r.get() == this) r = nullptr;
}

RQ_ControlArray* RQ_ControlArray::byType(Type t) {
    const int i = int(t);
    return i >= 0 && i < int(instances.size()) ? instances[size_t(i)].get() : nullptr;
}

// GetOrCreate does not check maxCount itself, so a caller that wants the limit kept has to ask
// here first.
bool RQ_ControlArray::CanCreateNew(int maxCount) const { return !free_items.empty() || int(used_items.size()) < maxCount; }

RQ_TrafficItem* RQ_ControlArray::GetOrCreate(RQ_Spawn* filter, const std::string& byName) {
    const bool createFirst = RQ_Zelqa_Time::Ms() - lastTimeCreateNew >= 5000 && byName.empty() && isNeedCreateNew;
    RQ_TrafficItem* got = createFirst ? nullptr : TakeFree(filter, byName);
    if (!got && !controls.empty()) {
        got = CreateFrom(BestTemplate(filter, byName, true));
        // Matters when createFirst skipped the free list: if no clone could be made, a free actor
        // may still fit.
        if (!got) got = TakeFree(filter, byName);
    }
    return got;
}

RQ_TrafficItem* RQ_ControlArray::TakeFree(RQ_Spawn* filter, const std::string& byName) {
    // Handles whose item is gone read as null; dropping them first lets the loop below dereference
    // each entry.
    std::erase_if(free_items, [](const eng::Ref<RQ_TrafficItem>& r) { return !r; });
    const int n = int(free_items.size());
    if (n == 0) return nullptr;
    const int start = RQ_mRandom::Range(0, n);
    // Starting at a random place varies the pick while trying each entry once: with n = 4 and
    // start = 2 the order is 3, 0, 1, 2.
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        RQ_TrafficItem* item = free_items[size_t(i)].get();
        if (!CheckFilter(filter, byName, item->control.get())) continue;
        free_items[size_t(i)] = free_items.back();
        free_items.pop_back();
        used_items.push_back(item);
        return item;
    }
    return nullptr;
}

int RQ_ControlArray::BestTemplate(RQ_Spawn* filter, const std::string& byName, bool willCreate) {
    isNeedCreateNew = false;
    const int n = int(controls.size());
    if (n == 0) return -1;
    if (CreatedCountByType.size() != controls.size()) CreatedCountByType.resize(controls.size(), 0);
    const int start = RQ_mRandom::Range(0, n);
    int best = -1;
    int unmade = 0;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        RQ_Control* c = controls[size_t(i)].get();
        if (!c || !CheckFilter(filter, byName, c)) continue;
        const int made = CreatedCountByType[size_t(i)];
        if (made == 0) ++unmade;
        // The strict comparison keeps the first template met among equals, so the random start
        // decides ties.
        if (best < 0 || made < CreatedCountByType[size_t(best)]) best = i;
    }
    // The flag tells whether a passing template is still without an actor once this choice is
    // made: the chosen one gets its actor now, so it no longer counts (otherwise one more actor
    // would be made after every template has one).
    const bool chosenUnmade = best >= 0 && CreatedCountByType[size_t(best)] == 0;
    // Counts {2, 0, 0} give unmade = 2, and the flag stays true after one clone; {2, 0, 1} give 1
    // - 1 = 0, and it turns false.
    isNeedCreateNew = unmade - ((willCreate && chosenUnmade) ? 1 : 0) > 0;
    return best;
}

RQ_TrafficItem* RQ_ControlArray::CreateFrom(int index) {
    if (index < 0) return nullptr;
    RQ_Control* tmpl = controls[size_t(index)].get();
    eng::World* w = object()->world();
    if (!tmpl || !w) return nullptr;
    // Every clone restarts the 5 s wait, including one made because no free actor passed the
    // filter.
    lastTimeCreateNew = RQ_Zelqa_Time::Ms();
    ++CreatedCountByType[size_t(index)];
    eng::Transform* parent = nullptr;
    RQ_Created* created = RQ_Created::me.get();
    if (type == Type::Human) parent = created ? created->Humans.get() : nullptr;
    else if (type == Type::Car) parent = created ? created->Cars.get() : nullptr;
    else {
        eng::Log::Warning("Unknow type");
        parent = transform();
    }
    eng::SceneObject* clone = w->Clone(tmpl->object(), parent);
    RQ_TrafficItem* item = clone->AddComponent<RQ_TrafficItem>();
    item->Init(type);
    used_items.push_back(item);
    return item;
}

void RQ_ControlArray::ToFreeArr(RQ_TrafficItem* c) {
    // An item not in used_items is ignored, so returning an actor twice cannot list it as free
    // twice.
    for (size_t i = 0; i < used_items.size(); ++i)
        if (used_items[i].get() == c) {
            used_items[i] = used_items.back();
            used_items.pop_back();
            free_items.push_back(c);
            return;
        }
}

RQ_Control* RQ_ControlArray::NextFrom(RQ_Control* c) {
    const std::string name = c ? c->object()->name : std::string();
    const size_t n = controls.size();
    // Matching goes by object name, not by pointer. With three templates, a match at index 2 gives
    // (2 + 1) % 3 = 0.
    for (size_t i = 0; i < n; ++i)
        if (RQ_Control* t = controls[i].get(); t && t->object()->name == name) return controls[(i + 1) % n].get();
    eng::Log::Error("ControlArray.NextFrom (" + name + ") not found in arr");
    // The fallback makes no actor, hence willCreate is false, yet it still rewrites
    // isNeedCreateNew.
    const int best = BestTemplate(nullptr, {}, false);
    return best < 0 ? nullptr : controls[size_t(best)].get();
}

void RQ_ControlArray::RemoveCarsNear(eng::Vec3 position, float radius) {
    RQ_ControlArray* pool = byType(Type::Car);
    if (!pool) return;
    // Walking a copy keeps the loop valid if disabling an item moves it out of used_items.
    const std::vector<eng::Ref<RQ_TrafficItem>> used = pool->used_items;
    for (const auto& r : used) {
        RQ_TrafficItem* item = r.get();
        RQ_Control* c = item ? item->control.get() : nullptr;
        if (!c || item->holdNotBackToCach || c->isInputFromUser()) continue;
        if (eng::Vec3::Distance(c->transform()->position(), position) <= radius) item->Disable();
    }
}

bool RQ_ControlArray::CheckFilter(RQ_Spawn* spawn, const std::string& byName, RQ_Control* control) {
    if (!control) return false;
    if (!byName.empty() && control->object()->name != byName) return false;
    if (!spawn) return true;
    RQ_CarControl* car = control->ToCar();
    if (!car) return false;
    // Both ends of the cost range are inclusive, and maxK of 0 or less switches the range off,
    // minK included.
    if (spawn->maxK > 0 && (car->CostK > spawn->maxK || car->CostK < spawn->minK)) return false;
    return true;
}

QV_COMPONENT(RQ_ControlArray);
