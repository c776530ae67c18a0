#pragma once
// A car's destruction: added by the controller when the car dies, it plays a first explosion with
// a kick and takes the car's ammunition, a second explosion 2500 ms later (the wreck goes to the
// "CarDead" layer at half health), and 1000 ms after that hands the car to a respawn and removes
// itself.
#include <cstdint>
#include <vector>

#include "characters/RQ_Weapone.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_BonusBox;
class RQ_CarControl;

class RQ_CarKill : public eng::Component {
public:
    eng::Ref<RQ_CarControl> car;
    float time_kill_1 = 0;
    float time_kill_2 = 0;  // 0: not yet
    int count_mins = 0;
    int count_roket = 0;
    int count_bullets = 0;  // in tens
    int count_azot = 0;
    bool is_can_visible = true;
    int create_mask = 0;

    void OnCreate() override;
    void OnUpdate() override;

    // Clears the car's reference and removes the component.
    void DestroySelf();
    bool GetCanVisible() const { return is_can_visible; }
    // The item count of the first weapon of that type, which is then left with none.
    static int GetWeaponeItemCount(const std::vector<RQ_Weapone*>& weapons, RQ_Weapone::Type type);
    void SetEnableWheels(bool enable);
    // A point around the wreck for index 0..7 (the car's position for any other index).
    eng::Vec3 GetBonusPosByIndex(int index) const;
    // Drops a pooled copy of a pickup box near the wreck (nothing in the game calls it).
    void AddBonusBox(RQ_BonusBox* obj, int& index);

private:
    void Jolt(float val) const;
};
