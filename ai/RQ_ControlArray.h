#pragma once
// An actor pool, one per kind (people, cars): the kind's templates and every actor made from them.
// Actors are never destroyed, only deactivated and kept for reuse. Every actor a pool makes
// carries an RQ_TrafficItem.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "players/RQ_Control.h"

class RQ_Spawn;
class RQ_TrafficItem;

class RQ_ControlArray : public eng::Component {
public:
    enum class Type : int32_t { None = 0, Human = 1, Car = 2, Count = 3 };

    Type type = Type::Human;
    std::vector<eng::Ref<RQ_Control>> controls;  // the templates
    std::vector<eng::Ref<RQ_TrafficItem>> free_items;
    std::vector<eng::Ref<RQ_TrafficItem>> used_items;
    std::vector<int> CreatedCountByType;  // actors made from each template
    float lastTimeCreateNew = 0;          // real clock, ms
    bool isNeedCreateNew = true;          // a template that passed the last filter has no actor yet
    static inline std::array<eng::Ref<RQ_ControlArray>, 4> instances{};

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("type", &RQ_ControlArray::type);
        f.Add("controls", &RQ_ControlArray::controls);
    }

    void OnCreate() override;
    void OnDestroy() override;

    static RQ_ControlArray* byType(Type t);
    // A free actor exists, or fewer than maxCount are handed out.
    bool CanCreateNew(int maxCount) const;
    // Hands out an actor: reuses a free one that passes the filter, or makes one from the
    // least-used passing template (first when a passing template has none yet, at most once per
    // 5 s of real time). The caller enables it. Null when nothing passes.
    RQ_TrafficItem* GetOrCreate(RQ_Spawn* filter = nullptr, const std::string& byName = {});
    // A handed-out actor goes back to the free list.
    void ToFreeArr(RQ_TrafficItem* c);
    // The template after the one named like c (wrapping).
    RQ_Control* NextFrom(RQ_Control* c);
    // Disables every handed-out car within radius that nobody holds and no local player drives.
    static void RemoveCarsNear(eng::Vec3 position, float radius);
    static bool CheckFilter(RQ_Spawn* spawn, const std::string& byName, RQ_Control* control);

private:
    RQ_TrafficItem* TakeFree(RQ_Spawn* filter, const std::string& byName);
    // The least-used passing template (-1 when none passes); willCreate: an actor is made from it.
    int BestTemplate(RQ_Spawn* filter, const std::string& byName, bool willCreate);
    RQ_TrafficItem* CreateFrom(int index);
};

QV_ENUM_NAMES(RQ_ControlArray::Type, "None", "Human", "Car", "Count")
