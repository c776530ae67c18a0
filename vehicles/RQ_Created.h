#pragma once
// Scene singleton with the parents under which spawned objects are placed.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_Created : public eng::Component {
public:
    static inline eng::Ref<RQ_Created> me;

    eng::Ref<eng::Transform> Sleds;         // skid-mark ribbons
    eng::Ref<eng::Transform> WeaponeItems;  // bullets, mines and rockets
    eng::Ref<eng::Transform> Cars;
    eng::Ref<eng::Transform> Humans;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("Sleds", &RQ_Created::Sleds);
        f.Add("WeaponeItems", &RQ_Created::WeaponeItems);
        f.Add("Cars", &RQ_Created::Cars);
        f.Add("Humans", &RQ_Created::Humans);
    }

    void OnCreate() override;
    void OnDestroy() override;
};
