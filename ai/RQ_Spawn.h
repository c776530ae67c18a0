#pragma once
// A parking spot: when the first player's camera comes near, it decides once whether a car
// stands here and places a pooled car of its price range while the camera is 50 to 70 m away.
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "players/RQ_Control.h"


class RQ_Spawn : public eng::Component {
public:
    enum class State : int32_t { Unknow = 0, WillCreate = 1, WillSkip = 2, Created = 3 };
    enum class UseTime : int32_t { Any = 0, Day = 1, Night = 2 };

    int minK = 0;  // price range of the car, thousands; maxK 0 = any car
    int maxK = 0;
    State state = State::Unknow;
    int skipCount = 0;  // frames to skip before the next check
    // Editor fields no behaviour reads.
    std::vector<eng::Ref<RQ_Control>> canSpawn;
    UseTime time = UseTime::Any;
    float sport = 0, selo = 0, russian = 0;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("minK", &RQ_Spawn::minK);
        f.Add("maxK", &RQ_Spawn::maxK);
        f.Add("canSpawn", &RQ_Spawn::canSpawn);
        f.Add("time", &RQ_Spawn::time);
        f.Add("sport", &RQ_Spawn::sport);
        f.Add("selo", &RQ_Spawn::selo);
        f.Add("russian", &RQ_Spawn::russian);
    }

    void OnCreate() override;
    void OnUpdate() override;

    // The rotation standing on ground of this normal and facing createRot's forward as far as the
    // slope allows; false when that forward is vertical.
    static bool GetRotByNormal(eng::Vec3 normal, eng::Quat& rotation, eng::Quat createRot);
};

QV_ENUM_NAMES(RQ_Spawn::State, "Unknow", "WillCreate", "WillSkip", "Created")
QV_ENUM_NAMES(RQ_Spawn::UseTime, "Any", "Day", "Night")
