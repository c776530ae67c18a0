// Joining the runs of a flat UI draw list: runs of one texture and material draw together where
// nothing between them overlaps, and whatever overlaps still draws in its old order.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/render/UiDrawList.h"

using namespace eng;

namespace {

struct Rect {
    float x, y, w, h;
};

void Quad(UiDrawList& l, Rect r, const std::shared_ptr<Texture>& tex, const std::shared_ptr<Material>& mat = nullptr) {
    const Vec3 c[4] = {{r.x, r.y, 0}, {r.x, r.y + r.h, 0}, {r.x + r.w, r.y + r.h, 0}, {r.x + r.w, r.y, 0}};
    l.AddQuad(c, {0, 0, 1, 1}, Color32{255, 255, 255, 255}, tex, mat);
}

struct Drawn {
    int quad;  // in the order added
    const Texture* texture;
    const Material* material;
};

// The quads in the order the list draws them, with the texture and material they draw with.
std::vector<Drawn> Order(const UiDrawList& l) {
    std::vector<Drawn> out;
    for (const UiDrawCmd& c : l.cmds)
        for (uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; k += 6)
            out.push_back({int(l.indices[k] / 4), c.texture.get(), c.material.get()});
    return out;
}

bool Overlap(Rect a, Rect b) { return !(a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y); }

// Every quad drawn once with its own texture and material, and every overlapping pair in the
// order it was added.
void ExpectSamePicture(const std::vector<Rect>& rects, const std::vector<Drawn>& before, const UiDrawList& joined) {
    std::vector<Drawn> after = Order(joined);
    ASSERT_EQ(after.size(), before.size());
    std::vector<int> position(before.size(), -1);
    for (size_t i = 0; i < after.size(); ++i) {
        const int q = after[i].quad;
        ASSERT_GE(q, 0);
        ASSERT_LT(size_t(q), before.size());
        EXPECT_EQ(position[size_t(q)], -1) << "quad " << q << " drawn twice";
        position[size_t(q)] = int(i);
        EXPECT_EQ(after[i].texture, before[size_t(q)].texture) << "quad " << q;
        EXPECT_EQ(after[i].material, before[size_t(q)].material) << "quad " << q;
    }
    for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b)
            if (Overlap(rects[a], rects[b])) EXPECT_LT(position[a], position[b]) << "quads " << a << " and " << b;
}

std::shared_ptr<Texture> Tex() { return std::make_shared<Texture2D>(4, 4); }

}  // namespace

TEST(UiDrawList, JoinsRunsOfOneTextureOnlyPastWhatDoesNotOverlapThem) {
    const auto A = Tex(), B = Tex();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::pair<Rect, std::shared_ptr<Texture>>> quads;
        size_t runs;
    };
    const Case cases[] = {
        {"a row of icons of two textures, apart", {{{0, 0, 8, 8}, A}, {{10, 0, 8, 8}, B}, {{20, 0, 8, 8}, A}, {{30, 0, 8, 8}, B}, {{40, 0, 8, 8}, A}}, 2},
        {"each one over the one before", {{{0, 0, 10, 10}, A}, {{5, 5, 10, 10}, B}, {{10, 10, 10, 10}, A}}, 3},
        {"touching edges count as overlapping", {{{0, 0, 10, 10}, A}, {{10, 0, 10, 10}, B}, {{20, 0, 10, 10}, A}}, 3},
        {"a panel under both keeps them apart", {{{0, 0, 4, 4}, A}, {{-50, -50, 100, 100}, B}, {{20, 20, 4, 4}, A}}, 3},
        {"text over a panel over an icon", {{{0, 0, 4, 4}, A}, {{0, 0, 30, 30}, B}, {{40, 0, 4, 4}, A}, {{2, 2, 4, 4}, A}}, 3},
        {"a corner that is not a number covers everything", {{{0, 0, 4, 4}, A}, {{10, 10, nan, 4}, B}, {{20, 20, 4, 4}, A}}, 3},
        {"a plain colour quad is a texture of its own", {{{0, 0, 4, 4}, nullptr}, {{10, 0, 4, 4}, A}, {{20, 0, 4, 4}, nullptr}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDrawList l;
        std::vector<Rect> rects;
        for (const auto& [r, tex] : c.quads) {
            Quad(l, r, tex);
            rects.push_back(r);
        }
        const std::vector<Drawn> before = Order(l);
        const std::vector<UiVertex> vertices = l.vertices;
        const size_t runsBefore = l.cmds.size();
        l.Stamp();
        l.JoinRuns();
        EXPECT_EQ(l.cmds.size(), c.runs);
        EXPECT_EQ(l.quadCount, int(c.quads.size()));
        EXPECT_EQ(l.vertices.size(), vertices.size());
        if (l.cmds.size() < runsBefore) EXPECT_EQ(l.stamp, 0u) << "joined contents are new contents";
        ExpectSamePicture(rects, before, l);
    }
}

// Random piles of quads of three textures, two materials and plain colour: the joined list
// draws the same picture with no more runs than before.
TEST(UiDrawList, JoinedRandomPilesDrawTheSamePicture) {
    const std::shared_ptr<Texture> texs[] = {Tex(), Tex(), Tex(), nullptr};
    const std::shared_ptr<Material> mats[] = {nullptr, std::make_shared<Material>(Shader::Find("UI"))};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 100), size(1, 25);
    size_t joinedAny = 0;
    for (int pile = 0; pile < 200; ++pile) {
        SCOPED_TRACE(pile);
        UiDrawList l;
        std::vector<Rect> rects;
        const int n = 2 + pile % 40;
        for (int i = 0; i < n; ++i) {
            Rect r{pos(rng), pos(rng), size(rng), size(rng)};
            Quad(l, r, texs[rng() % 4], mats[rng() % 8 == 0 ? 1 : 0]);
            rects.push_back(r);
        }
        const std::vector<Drawn> before = Order(l);
        const size_t runs = l.cmds.size();
        l.JoinRuns();
        EXPECT_LE(l.cmds.size(), runs);
        if (l.cmds.size() < runs) ++joinedAny;
        ExpectSamePicture(rects, before, l);
        if (HasFailure()) return;
    }
    EXPECT_GT(joinedAny, 100u);  // the piles are sparse enough that most join something
}
