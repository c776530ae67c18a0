#pragma once
// An ammunition box: a pooled physical box that refills a weapon of its kind on the first car
// (or anything carrying such a weapon) that touches it, then goes back to the object pool.
#include <memory>

#include "characters/RQ_Bonus.h"
#include "frame/RQ_CachObj.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/render/Particles.h"

namespace eng {
struct Collision;
}  // namespace eng

class RQ_Weapone;

class RQ_BonusBox : public eng::Component {
public:
    RQ_Bonus::BonusType type = RQ_Bonus::BonusType::BonusAzot;
    eng::Ref<eng::ParticleSystem> Particle;      // effect template played when taken
    std::shared_ptr<RQ_CachObj::Item> cachItem;  // the pool entry this box came from

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("type", &RQ_BonusBox::type);
        f.Add("Particle", &RQ_BonusBox::Particle);
    }

    void OnContactEnter(const eng::Collision& c) override { Contact(c); }
    void OnContactStay(const eng::Collision& c) override { Contact(c); }

    // The first weapon among the object's children that this box feeds.
    RQ_Weapone* GetWeapone(eng::SceneObject* obj) const;

private:
    void Contact(const eng::Collision& c);
};
