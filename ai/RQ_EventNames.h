#pragma once
// A holder of event templates: its direct children are the race routes (and trials) the world's
// events start, found by the event's object name.
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa;

class RQ_EventNames : public eng::Component {
public:
    static inline std::vector<eng::Ref<RQ_EventNames>> instances;  // every holder, in creation order

    void OnCreate() override;
    void OnDestroy() override;

    // Over the holders in order and each holder's direct children in order: the first child named
    // byName that carries a route; null when none.
    static RQ_AI_Trassa* GetByNameRace(std::string_view byName);
};
