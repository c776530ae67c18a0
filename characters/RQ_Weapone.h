#pragma once
// Base of every weapon, on a car or in a character's hands. A weapon belongs to one control, sits
// in that control's weapon list, and is passed the fire action while it is selected.
#include <cstdint>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_Weapone : public eng::Component {
public:
    enum class Type : int32_t { CarAzot = 0, CarRocket = 1, CarBullet = 2, CarMine = 3, Unknown = 4 };

    eng::Ref<RQ_Control> control;  // owner
    Type type = Type::CarAzot;
    bool firePressed = false;      // the fire action is held

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("type", &RQ_Weapone::type);
        f.Add("itemCount", &RQ_Weapone::itemCount_);
    }

    // Ammunition left. Setting it from 0 to a positive value shows the weapon and has an owner
    // without usable weapon select it; every change ends in ItemCountChanget.
    int itemCount() const { return itemCount_; }
    void SetItemCount(int value);
    // Told after every change of the ammunition count.
    virtual void ItemCountChanget() {}

    // Told when the owner selects (true) or drops (false) this weapon.
    virtual void YouSelect(bool selected);
    // One shot; every concrete weapon replaces it.
    virtual void Fire();
    // Fists answer true: the fallback when nothing is selected.
    virtual bool isDefWeapone();
    // True while the owner on foot must face the camera (aimed hand weapons).
    virtual bool ForceRotatePlayer() { return false; }

private:
    int itemCount_ = 0;
};

QV_ENUM_NAMES(RQ_Weapone::Type, "CarAzot", "CarRocket", "CarBullet", "CarMine", "Unknown")
