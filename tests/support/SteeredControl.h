#pragma once
// A control for the computer drivers' tests: it stands where it is put and keeps every point it
// was told to steer to.
#include <vector>

#include "players/RQ_Control.h"

namespace eng::test {

class SteeredControl : public RQ_Control {
public:
    std::vector<Vec3> targets;
    void SetMoveToPoint(bool enable, Vec3 point, float) override {
        if (enable) targets.push_back(point);
    }
};

}  // namespace eng::test
