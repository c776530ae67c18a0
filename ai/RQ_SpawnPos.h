#pragma once
// Where players start and where a dead player comes back (a hospital).
#include <vector>

#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_SpawnPos : public eng::Component {
public:
    enum class Type : int32_t { Player_Any = 0, Only_Player1 = 1, Hospital = 2 };

    Type type = Type::Player_Any;
    int useCount = 0;  // players placed here
    static inline std::vector<eng::Ref<RQ_SpawnPos>> instances;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("type", &RQ_SpawnPos::type);
    }

    void OnCreate() override;
    void OnDestroy() override;

    // Puts a newly made player on a start marker: player 1 on the "Only_Player1" one (else the
    // first), the others on the least-used other marker.
    static void InitPos(RQ_Control* creted, bool isFrist);
    // The respawn pose of a player who fell at p: the nearest hospital marker, or p itself.
    static RQ_Zelqa_Node::mTr NearHospital(eng::Vec3 p);
};

QV_ENUM_NAMES(RQ_SpawnPos::Type, "Player_Any", "Only_Player1", "Hospital")
