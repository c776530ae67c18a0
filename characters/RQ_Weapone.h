#pragma once
// Base of every weapon, on a car or in a character's hands. A weapon belongs to one control, sits
// in that control's weapon list, counts its ammunition and is passed the fire action while it is
// selected. It starts switched off; Init hands it to its owner and switches it on.
#include <cstdint>
#include <memory>
#include <string>

#include "characters/RQ_Bonus.h"
#include "frame/RQ_CachObj.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/Sprite.h"

class RQ_Control;

class RQ_Weapone : public eng::Component {
public:
    enum class Type : int32_t { CarAzot = 0, CarRocket = 1, CarBullet = 2, CarMine = 3, Unknown = 4 };

    eng::Ref<RQ_Control> control;  // owner
    float last_time_shot = 0;      // game ms of the last shot
    eng::Quat last_rot;            // smoothed local rotation of an aimed turret
    bool InfinityItems = false;    // refills instead of running empty
    Type type = Type::CarAzot;
    int32_t skipCountOnUpdate = 0; // counter of the computer drivers' fire throttle
    bool firePressed = false;      // the fire action is held
    std::shared_ptr<eng::ui::Sprite> iconSprite;
    std::string iconText;          // localization key of the weapon's name
    std::shared_ptr<RQ_CachObj::Item> cachItem;  // the pooled model of a hand weapon
    bool canSelectIfOldWeaponeBeganEmpty = true;  // may take over when the selected one runs empty

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("type", &RQ_Weapone::type);
        f.Add("itemCount", &RQ_Weapone::itemCount_);
        f.Add("InfinityItems", &RQ_Weapone::InfinityItems);
        f.Add("iconSprite", &RQ_Weapone::iconSprite);
        f.Add("iconText", &RQ_Weapone::iconText);
        f.Add("canSelectIfOldWeaponeBeganEmpty", &RQ_Weapone::canSelectIfOldWeaponeBeganEmpty);
    }

    // Ammunition left. Setting it from 0 to a positive value shows the weapon and has an owner
    // without a loaded selected weapon select it; every change ends in ItemCountChanget.
    int itemCount() const { return itemCount_; }
    void SetItemCount(int value);

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Overridable operations.
    // Hands the weapon to a person with the pool entry of its model, then Init.
    virtual void InitToPlayer(RQ_Control* owner, std::shared_ptr<RQ_CachObj::Item> item);
    // The race removes an AI racer's weapons with its input: the weapon's object goes.
    virtual void DestroyAfterRace();
    // True while the owner on foot must face the camera (aimed hand weapons).
    virtual bool ForceRotatePlayer() { return false; }
    // Joins the owner (control, else the control on the object or above it), switches on and
    // takes half a fill.
    virtual void Init();
    // One more item when not full.
    virtual bool AddOne();
    // Told when the owner selects (true) or drops (false) this weapon.
    virtual void YouSelect(bool selected);
    // Tops up by FillStepCount, capped at GetMaxCount.
    virtual void FillStep();
    virtual int FillStepCount() { return GetMaxCount(); }
    virtual int GetMaxCount() { return 10; }
    // One shot; every concrete weapon replaces it.
    virtual void Fire();
    // The computer drivers' fire throttle: true on every 11th call for an armed racing bot.
    virtual bool GetCanUpdateAi();
    // Told after every change of the ammunition count.
    virtual void ItemCountChanget() {}
    // Has items and its object is active.
    virtual bool isUseble();
    // Fists answer true: the fallback when nothing is selected.
    virtual bool isDefWeapone();

    // Whether a pickup of that kind feeds this weapon.
    bool isType(RQ_Bonus::BonusType bonus) const;
    // Spends one item; the emptied weapon refills (endless ones) or hands the selection on and
    // hides.
    void MinusOneItem();
    // Aims a turret at the owner's target (or straight ahead), following at 10 % per frame.
    void LookAt(eng::Transform* root);
    // A race start fills an empty weapon.
    void RaceFill();

protected:
    // The count as content or a constructor sets it, without the setter's side effects.
    void InitItemCount(int value) { itemCount_ = value; }

private:
    int itemCount_ = 0;
};

QV_ENUM_NAMES(RQ_Weapone::Type, "CarAzot", "CarRocket", "CarBullet", "CarMine", "Unknown")
