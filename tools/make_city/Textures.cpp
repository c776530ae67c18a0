/*
 * Paints each picture in memory, row by row from the bottom. Each painter seeds its own generator
 * from the seed and a constant of its own, so a change to one picture leaves the others alone. The
 * noise takes remainders of the raw mt19937 output, whose sequence the C++ standard fixes.
 */
#include "Textures.h"

#include <cmath>
#include <random>

namespace citygen {

namespace {

// Clamps each channel after its offset: Grey(200, 20, 10, -120) gives 220, 210, 80.
eng::Color32 Grey(int v, int dr = 0, int dg = 0, int db = 0) {
    auto c = [](int x) { return uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x)); };
    return {c(v + dr), c(v + dg), c(v + db), 255};
}

}  // namespace

Picture RoadTexture(uint32_t seed) {
    Picture p{"CityRoad", 128, 128, {}};
    std::mt19937 rnd(seed ^ 0x0a5fu);
    p.px.resize(size_t(p.w) * p.h);
    const float across = 14;  // metres over the height
    for (int y = 0; y < p.h; ++y) {
        // Samples at row centres, about 0.11 m apart: row 0 is -6.945 and row 127 is 6.945. A
        // stripe must be wider than a row to be sure of showing.
        const float m = (y + 0.5f) / p.h * across - across / 2;  // metres from the centre line
        for (int x = 0; x < p.w; ++x) {
            const float along = (x + 0.5f) / p.w;  // 0..1 of a dash period
            // Drawn for every pixel, even under a line, so moving a marking doesn't shift the
            // noise elsewhere.
            int v = 56 + int(rnd() % 9) - 4;
            eng::Color32 c = Grey(v, 0, 0, 4);
            const float a = std::fabs(m);
            if (a > 6.45f && a < 6.7f) c = Grey(215);                                // edge lines
            else if (a > 0.08f && a < 0.26f) c = Grey(200, 20, 10, -120);            // double centre line
            else if (std::fabs(a - 3.5f) < 0.1f && along < 0.45f) c = Grey(210);     // lane dashes
            p.px[size_t(y) * p.w + x] = c;
        }
    }
    return p;
}

Picture WindowTexture(uint32_t seed) {
    Picture p{"CityWindows", 64, 64, {}};
    std::mt19937 rnd(seed ^ 0x77e1u);
    p.px.resize(size_t(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Later paint wins: the glass covers all but a 3 pixel border of the frame.
            const bool frame = x >= 12 && x < 52 && y >= 14 && y < 54;
            const bool glass = x >= 15 && x < 49 && y >= 17 && y < 51;
            const bool sill = x >= 10 && x < 54 && y >= 11 && y < 14;
            int v = 225 + int(rnd() % 11) - 5;
            eng::Color32 c = Grey(v);
            if (sill) c = Grey(185);
            if (frame) c = Grey(90);
            if (glass) {
                // Sky reflected from above, darker below.
                const int g = 55 + (y - 17) * 2;
                c = Grey(g, -12, -4, 18);
            }
            p.px[size_t(y) * p.w + x] = c;
        }
    return p;
}

Picture GrassTexture(uint32_t seed) {
    Picture p{"CityGrass", 64, 64, {}};
    std::mt19937 rnd(seed ^ 0x6a55u);
    p.px.resize(size_t(p.w) * p.h);
    for (auto& c : p.px) {
        // The cast keeps the subtraction signed. With n from -20 to 19, green stays within 108 to
        // 147, so no clamp is needed.
        const int n = int(rnd() % 40) - 20;
        c = {uint8_t(70 + n / 2), uint8_t(128 + n), uint8_t(52 + n / 3), 255};
    }
    return p;
}

}  // namespace citygen
