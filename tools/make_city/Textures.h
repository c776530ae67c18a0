#pragma once
// The city's textures, drawn pixel by pixel from a seed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace citygen {

struct Picture {
    std::string name;  // texture asset name (content/textures/<name>.png)
    int w = 0, h = 0;
    std::vector<eng::Color32> px;  // bottom row first
};

// A road segment across (v: 14 m, one edge to the other) and along (u: one dash period):
// asphalt, solid edge lines, a double centre line and dashed lane lines.
Picture RoadTexture(uint32_t seed);
// One bay of one floor of a facade: light wall, a framed window. Materials tint the wall.
Picture WindowTexture(uint32_t seed);
// Grass with a little texture.
Picture GrassTexture(uint32_t seed);

}  // namespace citygen
