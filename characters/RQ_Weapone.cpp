/*
 * Runs the ammunition and selection logic that weapons share. Init enters the weapon in its
 * owner's list, enables it and gives the first items; OnDestroy takes it out of that list. Fills,
 * added items and shots all pass through SetItemCount, which can make the owner select a weapon
 * that was empty. MinusOneItem works the other way, passing the selection to another loaded weapon
 * and hiding the emptied one.
 */
#include "characters/RQ_Weapone.h"

#include <algorithm>
#include <stdexcept>

#include "ai/RQ_AI.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"

void RQ_Weapone::SetItemCount(int value) {
    if (value == itemCount_) return;
    if (itemCount_ == 0 && value > 0)
        if (RQ_Control* owner = control.get()) {
            RQ_Weapone* sel = owner->selectWeapone.get();
            // An owner whose selected weapon still has items keeps it. During this call
            // itemCount() still answers 0, because the new value is stored further down.
            if (!sel || sel->itemCount() == 0) owner->SetSelectWeapone(this);
            object()->SetActive(true);
        }
    itemCount_ = value;
    ItemCountChanget();
}

void RQ_Weapone::OnCreate() {
    // No per-frame step until an owner takes the weapon (Init).
    SetEnabled(false);
}

void RQ_Weapone::OnUpdate() {
    if (firePressed) Fire();
}

void RQ_Weapone::OnDestroy() {
    if (RQ_Control* owner = control.get())
        std::erase_if(owner->weapones, [this](const eng::Ref<RQ_Weapone>& r) { return !r || r.get() == this; });
}

void RQ_Weapone::InitToPlayer(RQ_Control* owner, std::shared_ptr<RQ_CachObj::Item> item) {
    control = owner;
    cachItem = std::move(item);
    Init();
}

void RQ_Weapone::DestroyAfterRace() {
    if (eng::World* w = object()->world()) w->Destroy(object());
}

void RQ_Weapone::Init() {
    if (!control) control = object()->GetComponentInParent<RQ_Control>();
    if (RQ_Control* owner = control.get()) {
        // Init can run more than once for the same owner, and the check keeps the weapon from
        // being listed twice.
        const bool listed = std::any_of(owner->weapones.begin(), owner->weapones.end(),
                                        [this](const eng::Ref<RQ_Weapone>& r) { return r.get() == this; });
        if (!listed) owner->weapones.push_back(this);
    }
    SetEnabled(true);
    // With the default fill of 10 this gives 5; a fill of 1 gives 0 by integer division, so such a
    // weapon starts empty.
    SetItemCount(FillStepCount() / 2);
}

bool RQ_Weapone::AddOne() {
    if (itemCount() >= GetMaxCount()) return false;
    SetItemCount(itemCount() + 1);
    return true;
}

void RQ_Weapone::YouSelect(bool) {}

void RQ_Weapone::FillStep() { SetItemCount(std::min(itemCount() + FillStepCount(), GetMaxCount())); }

void RQ_Weapone::Fire() { throw std::runtime_error("Imp it"); }

bool RQ_Weapone::GetCanUpdateAi() {
    if (++skipCountOnUpdate <= 10) return false;
    // Restarted before the checks below, so a weapon that fails them waits another eleven calls.
    skipCountOnUpdate = 0;
    RQ_Control* owner = control.get();
    if (itemCount() <= 0 || !owner || !owner->input || !owner->isInputFromAI()) return false;
    RQ_AI* ai = owner->input->ai.get();
    return ai && ai->isAiRacing();
}

bool RQ_Weapone::isUseble() { return itemCount() > 0 && object()->activeInHierarchy(); }

bool RQ_Weapone::isDefWeapone() { return false; }

bool RQ_Weapone::isType(RQ_Bonus::BonusType bonus) const {
    using B = RQ_Bonus::BonusType;
    switch (bonus) {
        case B::BonusMine: return type == Type::CarMine;
        case B::BonusRoket: return type == Type::CarRocket;
        case B::BonusBullet: return type == Type::CarBullet;
        case B::BonusAzot: return type == Type::CarAzot;
        default: return false;
    }
}

void RQ_Weapone::MinusOneItem() {
    last_time_shot = RQ_Zelqa_Time::GameThisFrame;
    // Read before the count changes, because ItemCountChanget runs inside SetItemCount and an
    // override may alter the count again.
    const bool emptied = itemCount() == 1;
    SetItemCount(itemCount() - 1);
    if (!emptied) return;
    if (InfinityItems) {
        // The endless weapon goes from 0 back up within this call, so it stays active and no other
        // weapon is looked for.
        FillStep();
        return;
    }
    if (RQ_Control* owner = control.get()) {
        const std::vector<eng::Ref<RQ_Weapone>> list = owner->weapones;
        // The first loaded weapon in list order that permits it takes over; this one is passed
        // over, as its count is 0.
        for (const auto& r : list)
            if (RQ_Weapone* w = r.get(); w && w->canSelectIfOldWeaponeBeganEmpty && w->itemCount() > 0) {
                owner->SetSelectWeapone(w);
                break;
            }
    }
    object()->SetActive(false);
}

void RQ_Weapone::LookAt(eng::Transform* root) {
    RQ_Control* owner = control.get();
    if (!root || !owner) return;
    if (RQ_Control* target = owner->to_fire.get(); target && itemCount() > 0) root->LookAt(target->body_pos);
    else root->SetLocalRotation(eng::Quat::Identity());
    // Root is turned fully first, only to read the wanted local rotation; the smoothed one then
    // replaces it. Each call closes a tenth of the remaining gap, so a 40 degree turn moves 4
    // degrees, then 3.6.
    last_rot = eng::Quat::Slerp(last_rot, root->localRotation(), 0.1f);
    root->SetLocalRotation(last_rot);
}

void RQ_Weapone::RaceFill() {
    // A weapon with items left keeps its count and is not topped up.
    if (itemCount() == 0) SetItemCount(FillStepCount());
}

QV_COMPONENT(RQ_Weapone);
