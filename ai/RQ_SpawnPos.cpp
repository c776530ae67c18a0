/*
 * Keeps a static list of start and hospital markers and picks from it where a player is placed.
 * Markers join in OnCreate and leave in OnDestroy, so both static searches see just the markers
 * created so far. InitPos raises useCount on its choice, which spreads later players over the
 * markers.
 */
#include "ai/RQ_SpawnPos.h"

#include <algorithm>

#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Control.h"

void RQ_SpawnPos::OnCreate() {
    instances.push_back(this);
    if (auto* r = object()->GetComponent<eng::MeshRenderer>()) object()->world()->Destroy(r);
}

void RQ_SpawnPos::OnDestroy() {
    std::erase_if(instances, [this](const eng::Ref<RQ_SpawnPos>& r) { return !r || r.get() == this; });
}

void RQ_SpawnPos::InitPos(RQ_Control* creted, bool isFrist) {
    std::vector<RQ_SpawnPos*> all;
    for (const auto& r : instances)
        if (RQ_SpawnPos* s = r.get()) all.push_back(s);
    // Dead handles were dropped above, so the index arithmetic below runs over live markers only.
    if (all.empty() || !creted) return;
    RQ_SpawnPos* chosen = nullptr;
    if (isFrist) {
        for (RQ_SpawnPos* s : all)
            if (s->type == Type::Only_Player1) {
                chosen = s;
                break;
            }
        if (!chosen) chosen = all.front();
    } else {
        const int n = int(all.size());
        const int start = RQ_mRandom::Range(0, n - 1);
        for (int k = 0; k < n; ++k) {
            RQ_SpawnPos* s = all[size_t((start + k) % n)];
            // Only this type is excluded; a Hospital marker can also be chosen as a start.
            if (s->type == Type::Only_Player1) continue;
            // The strict comparison lets the first of equals win, so the random start decides
            // ties: counts 1, 0, 0 searched from index 2 give index 2.
            if (!chosen || s->useCount < chosen->useCount) chosen = s;
        }
    }
    if (!chosen) return;
    ++chosen->useCount;
    creted->transform()->SetPosition(chosen->transform()->position());
}

RQ_Zelqa_Node::mTr RQ_SpawnPos::NearHospital(eng::Vec3 p) {
    const RQ_SpawnPos* best = nullptr;
    float bestD = 0;
    for (const auto& r : instances) {
        const RQ_SpawnPos* s = r.get();
        if (!s || s->type != Type::Hospital) continue;
        // Squared distances order the same way as real ones, so no root is needed.
        const float d = (s->transform()->position() - p).SqrMagnitude();
        if (!best || d < bestD) {
            best = s;
            bestD = d;
        }
    }
    if (best) return RQ_Zelqa_Help::GetGlobalTr(best->transform());
    RQ_Zelqa_Node::mTr m;
    m.Reset();
    m.pos = p;
    return m;
}

QV_COMPONENT(RQ_SpawnPos);
