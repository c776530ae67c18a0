#pragma once
// The computer-driver slot every input carries, on the input's own object. It holds at most one
// driver at a time: the racing driver, the traffic-car driver or the pedestrian driver. Drivers
// are components added to the input's object on demand; making one removes the others. Without a
// driver the slot writes nothing and the input is driven by its devices only.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_AI_Car_Traffic;
class RQ_AI_Human_Traffic;
class RQ_AI_Racing;
class RQ_AI_Trassa;
class RQ_InputControl;

class RQ_AI : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;  // the input on the same object
    eng::Ref<RQ_AI_Racing> racing;
    eng::Ref<RQ_AI_Car_Traffic> car_traffic;
    eng::Ref<RQ_AI_Human_Traffic> human_traffic;

    void OnCreate() override;

    bool isAiRacing() const { return GetAiRacing() != nullptr; }
    bool isCarTraffic() const { return GetAiCarTraffic() != nullptr; }
    bool isHumanTraffic() const { return GetAiHumanTraffic() != nullptr; }
    RQ_AI_Racing* GetAiRacing() const;
    RQ_AI_Car_Traffic* GetAiCarTraffic() const;
    RQ_AI_Human_Traffic* GetAiHumanTraffic() const;

    // The racing driver, made (after removing every other driver) when there is none.
    RQ_AI_Racing* InitAIRace();
    // The traffic-car driver, made the same way (the traffic pool lends out a car).
    RQ_AI_Car_Traffic* InitAiCarTraffic();
    // A pedestrian driver that exists only has its next target update forced; otherwise every
    // other driver goes and a pedestrian driver is made.
    RQ_AI_Human_Traffic* InitAiHumanTraffic();
    void DeInitRacing();
    void DeInitAll();

    // The route of the racing driver, else of the traffic-car driver, else of the pedestrian one.
    RQ_AI_Trassa* GetTrassa() const;
    bool HasTrassa() const { return GetTrassa() != nullptr; }
    bool NotEmpty() const { return isAiRacing() || isCarTraffic() || isHumanTraffic(); }
    bool isEmpty() const { return !NotEmpty(); }

    // The input's control changed (told by RQ_InputControl::SetCurrent). Only a traffic-car
    // driver reacts: out of its car it becomes a pedestrian; with no control at all every driver
    // goes.
    void CurrentChanged();

    // A development line between two ground-plane points, 5 m up.
    static void DebugDrawLine(eng::Vec2 a, eng::Vec2 b, eng::Color color);
    void SetDebugVisible(bool) {}

private:
    template <class T>
    T* Live(const eng::Ref<T>& r) const {
        T* t = r.get();
        return t && !t->IsDestroyed() ? t : nullptr;
    }
    void DestroyDriver(eng::Component* c);
};
