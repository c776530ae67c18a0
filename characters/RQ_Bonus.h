#pragma once
// A race pickup on the route. Pickups are not placed yet; what is here is what the racing drivers
// read of one (its kind, when it was taken and their own working values).
#include <cstdint>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

class RQ_Bonus : public eng::Component {
public:
    enum class BonusType : int32_t { BonusMine = 0, BonusRoket = 1, BonusBullet = 2, BonusKey = 3, BonusBron = 4, BonusAzot = 5 };

    BonusType type = BonusType::BonusMine;
    float time_hide = 0;        // game ms when last taken; 0 while shown
    // Working values of the racing drivers.
    float dist_to_start = 0;
    float temp_value_need = 0;
    float dist_to_wanted = 0;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("type", &RQ_Bonus::type);
    }
};

QV_ENUM_NAMES(RQ_Bonus::BonusType, "BonusMine", "BonusRoket", "BonusBullet", "BonusKey", "BonusBron", "BonusAzot")
