/*
 * Cycles through a weapon model's muzzle-flash effects.
 */
#include "characters/RQ_WeaponeInfo.h"

eng::SceneObject* RQ_WeaponeInfo::GetPartiles() {
    if (firePartiles.empty()) return nullptr;
    // From a cursor of 0, three effects come out as 1, 2, 0.
    if (++lastIndex >= int(firePartiles.size()) || lastIndex < 0) lastIndex = 0;
    return firePartiles[size_t(lastIndex)].get();
}

QV_COMPONENT(RQ_WeaponeInfo);
