#pragma once
// Base of the thrown hand weapons. A throw plays for 500 ms with the model in the hand, then the
// model leaves the hand at 10 m/s along the view and arms itself; 500 ms later a new model is in
// the hand. The person keeps facing the camera from the throw until the new model is there.
#include "characters/RQ_PlayerWeaponeBase.h"

namespace eng {
class Body;
}

class RQ_PlayerWeaponeGranatBase : public RQ_PlayerWeaponeBase {
public:
    static constexpr float kReleaseMs = 500;
    static constexpr float kNextModelMs = 1000;
    static constexpr float kThrowSpeed = 10;

    eng::Ref<eng::Body> body;  // the held model's body: kinematic and touching nothing

    RQ_PlayerWeaponeGranatBase() {
        alignRArm = false;
        alignLArm = false;
    }
    static void Describe(eng::Fields& f) { RQ_PlayerWeaponeBase::Describe(f); }

    void OnUpdate() override;
    bool ForceRotatePlayer() override { return wasShot; }
    void YouSelect(bool selected) override;
    void CreateCachObject() override;
    void Fire() override;

protected:
    // The model has left the hand: it is armed as its kind of weapon asks.
    virtual void Released(eng::SceneObject*) {}
};
