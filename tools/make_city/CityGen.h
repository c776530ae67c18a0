#pragma once
// The city: a generated town of about 1.2 x 1.2 km, written as content (the scene, its
// materials and textures). Everything follows from the seed, so the same seed writes the same
// bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace citygen {

struct OutFile {
    std::string path;   // relative to the content folder
    std::string bytes;  // empty for pictures, which are written by WriteAll
    int pictureIndex = -1;
};

// Writes every file of the city below contentDir. False (with the reason) when a file cannot
// be written.
bool WriteAll(const std::string& contentDir, uint32_t seed, std::string* error);

// Compares what the generator would write with the files below contentDir; the names of the
// files that differ or are missing go to *differ.
bool Check(const std::string& contentDir, uint32_t seed, std::vector<std::string>* differ);

inline constexpr uint32_t kDefaultSeed = 1717;

}  // namespace citygen
