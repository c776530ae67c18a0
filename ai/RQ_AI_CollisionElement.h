#pragma once
// An obstacle element for the computer drivers' wall lines. Obstacle elements are not supported:
// the registry stays empty, making one throws, and the racing look-ahead refuses to build its
// lines while the registry holds any.
#include <vector>

class RQ_AI_CollisionElement {
public:
    static inline std::vector<RQ_AI_CollisionElement*> arr;

    RQ_AI_CollisionElement();
};
