#pragma once
// PNG files: reading and writing 8-bit RGBA pixels (rows bottom to top in memory, as textures).
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

namespace Image {
bool LoadPng(const std::string& path, int& w, int& h, std::vector<Color32>& px, std::string* error = nullptr);
bool SavePng(const std::string& path, int w, int h, const std::vector<Color32>& px);
}  // namespace Image

}  // namespace eng
