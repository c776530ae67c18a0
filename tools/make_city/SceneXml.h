#pragma once
// The scene tree the city generator builds, and its XML text: one object per element, indented,
// attributes in the order they were set, numbers in their shortest form.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace citygen {

struct Comp {
    std::string type;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string inner;  // child elements (records), raw XML

    Comp& Set(const std::string& key, const std::string& value);
    Comp& Set(const std::string& key, float value);
    Comp& Set(const std::string& key, int value);
    Comp& Set(const std::string& key, bool value);
    Comp& Set(const std::string& key, eng::Vec3 value);
};

struct Node {
    std::string name;
    std::string templateName;
    std::string layer;
    std::string comment;
    eng::Vec3 pos{0, 0, 0};
    eng::Vec3 rot{0, 0, 0};  // Euler degrees
    eng::Vec3 scale{1, 1, 1};
    bool active = true;
    std::vector<Comp> comps;
    std::deque<Node> children;  // a deque keeps references to earlier children valid

    Node& Child(const std::string& childName);
    Comp& Add(const std::string& type);
    // A mesh and its renderer in one go.
    Node& Mesh(const std::string& mesh, const std::string& material, bool castShadows = true);
};

// Rounded to the millimetre (or the thousandth), then in the shortest form: "1.75", "-600".
std::string Num(float v);
std::string Vec(eng::Vec3 v);
// Unrounded, for unit vectors: "0.70710677 0 -0.70710677".
std::string Exact(eng::Vec3 v);

std::string WriteScene(const std::vector<const Node*>& roots, const std::string& comment);

}  // namespace citygen
