#include "ai/RQ_TrafficSpawner.h"

#include <algorithm>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_TrafficItem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

void RQ_TrafficSpawner::OnCreate() {
    count = 0;
    const int t = int(type);
    if (t < 0 || t >= int(arrByType.size())) return;
    if (arrByType[size_t(t)]) {
        eng::Log::Error("TrafficSpawner by type " + eng::EnumName(type) + " already created");
        if (eng::World* w = object()->world()) w->Destroy(this);
        return;
    }
    arrByType[size_t(t)] = this;
    if (type == RQ_ControlArray::Type::Human) human = this;
}

void RQ_TrafficSpawner::OnDestroy() {
    for (auto& r : arrByType)
        if (r.get() == this) r = nullptr;
    if (human.get() == this) human = nullptr;
}

RQ_TrafficSpawner* RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type t) {
    const int i = int(t);
    return i >= 0 && i < int(arrByType.size()) ? arrByType[size_t(i)].get() : nullptr;
}

float RQ_TrafficSpawner::GetMinDist(RQ_ControlArray::Type t) {
    if (const RQ_TrafficSpawner* s = GetByType(t)) return s->MinDist;
    return t == RQ_ControlArray::Type::Car ? 60.0f : 30.0f;
}

void RQ_TrafficSpawner::AddTrassaIfNeed(RQ_AI_Trassa* ad) {
    if (!ad || ad->spawnType != type) return;
    if (std::any_of(trasses.begin(), trasses.end(), [ad](const eng::Ref<RQ_AI_Trassa>& r) { return r.get() == ad; })) return;
    trasses.push_back(ad);
    ad->Init();
}

RQ_AI_Trassa* RQ_TrafficSpawner::FirstTrassa() const {
    for (const auto& r : trasses)
        if (RQ_AI_Trassa* t = r.get()) return t;
    return nullptr;
}

void RQ_TrafficSpawner::minusOne(RQ_TrafficItem* item) {
    // Only the actors this spawner handed out count: parked, race and shop cars taken from the
    // pool directly leave the count alone.
    if (!item || !item->countedBySpawner) return;
    item->countedBySpawner = false;
    --count;
}

QV_COMPONENT(RQ_TrafficSpawner);
