#pragma once
// The 32 named layers and which pairs of layers collide, declared in content/layers.xml.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

struct Layers {
    static constexpr int kCount = 32;
    // -1 for a name that is not declared.
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    // Mask of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static bool Collides(int a, int b);
    static void SetCollides(int a, int b, bool on);
    // Bumped whenever the matrix changes, so the physics layer can re-filter.
    static uint32_t Version() { return version_; }

    // Reads the declaration; errors are logged and the rest is kept. Returns false on a bad file.
    static bool Load(const std::string& path);
    static bool LoadText(std::string_view xml, std::string_view label);
    // Only "Default" (0), everything colliding.
    static void Reset();

private:
    static inline std::string names_[kCount] = {"Default"};
    static inline uint32_t matrix_[kCount] = {
        0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
        0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
        0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
        0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
    static inline uint32_t version_ = 1;
};

}  // namespace eng
