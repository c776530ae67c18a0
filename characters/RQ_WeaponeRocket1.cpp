#include "characters/RQ_WeaponeRocket1.h"

#include <algorithm>

#include "characters/RQ_WeaponRoket.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Control.h"

void RQ_WeaponeRocket1::ItemCountChanget() {
    for (size_t i = 0; i < rokets.size(); ++i)
        if (eng::Transform* t = rokets[i].get())
            if (eng::MeshRenderer* r = t->object()->GetComponentInChildren<eng::MeshRenderer>(true))
                r->SetEnabled(int(i) < itemCount());
}

void RQ_WeaponeRocket1::Fire() {
    if (itemCount() <= 0 || !RQ_Zelqa_Time::GamePassed(last_time_shot, kShotMs)) return;
    // The last loaded mount; a count above the number of mounts (content, or mounts lost) fires
    // from the last one there is, and a launcher without mounts has nothing to fire from.
    if (rokets.empty()) return;
    const size_t i = std::min(size_t(itemCount() - 1), rokets.size() - 1);
    const eng::Transform* mount = rokets[i].get();
    const eng::Vec3 pos = mount ? mount->position() : transform()->position();
    if (eng::AudioSource* a = ShotSound.get()) a->Play();
    RQ_WeaponRoket::Create(control.get(), pos, transform()->rotation(), 0);
    MinusOneItem();
}

void RQ_WeaponeRocket1::OnUpdate() {
    if (firePressed) Fire();
    LookAt(root.get());
    if (!GetCanUpdateAi()) return;
    RQ_Control* owner = control.get();
    if (owner && owner->to_fire && owner->input && RQ_Zelqa_Time::GamePassed(last_time_shot, kAiShotMs)) Fire();
}

QV_COMPONENT(RQ_WeaponeRocket1);
