/*
 * Generates simple solids and flat shapes, either through direct calls or from a line of text
 * naming a kind and its numbers. Each generator feeds vertices and triangles to a builder, as flat
 * grids, surfaces of revolution or single triangles, and then finishes it once, which installs the
 * indices and derives tangents and bounds. The direct calls repair their arguments by taking
 * absolute values and clamping counts, whereas the text route refuses bad numbers with a message.
 * The text route can also ask for the humanoid body, which is built elsewhere.
 */
#include "platform/mesh/MeshGen.h"
#include "platform/mesh/Humanoid.h"

#include "platform/core/FloatText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng::MeshGen {
namespace {

// Collects one mesh; the index list stays apart until Finish moves it into sub-mesh 0, so a
// Builder is used for a single mesh.
struct Builder {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    std::vector<uint32_t> indices;

    // The three arrays grow together, which keeps the returned index valid for each of them.
    uint32_t Add(Vec3 pos, Vec3 normal, Vec2 uv) {
        mesh->vertices.push_back(pos);
        mesh->normals.push_back(normal);
        mesh->uv.push_back(uv);
        return static_cast<uint32_t>(mesh->vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }

    // Triangles of the quads of a grid of (cols + 1) x (rows + 1) vertices starting at base,
    // row after row, where going along a row is the direction U and going to the next row is V
    // and Cross(V, U) points outward. skipFirst / skipLast leave out the triangles that would
    // have no area because the first / last row collapses to one point (a pole).
    void GridTriangles(uint32_t base, int cols, int rows, bool skipFirst = false, bool skipLast = false) {
        // A row has one vertex more than it has quads. With base 0 and cols 2 the stride is 3, so
        // the quad at i = 1, j = 1 has p00 = 4, p10 = 5, p01 = 7 and p11 = 8.
        const uint32_t stride = static_cast<uint32_t>(cols) + 1;
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < cols; ++i) {
                const uint32_t p00 = base + static_cast<uint32_t>(j) * stride + static_cast<uint32_t>(i);
                const uint32_t p10 = p00 + 1, p01 = p00 + stride, p11 = p01 + 1;
                // This triangle has two corners on the lower row and the next one has two on the
                // upper row, so a pole at the start makes only this one degenerate and a pole at
                // the end only the other.
                if (!(skipFirst && j == 0)) Tri(p00, p01, p10);
                if (!(skipLast && j == rows - 1)) Tri(p01, p11, p10);
            }
        }
    }

    // A flat grid of du x dv quads centred on c, facing n; v runs along up, u along Cross(n, up)
    // (to the right as seen from the side n points to).
    void FlatGrid(Vec3 c, Vec3 n, Vec3 up, float sizeU, float sizeV, int du, int dv) {
        // n and up must be unit length and perpendicular: u then has unit length too, the sizes
        // come out true, and Cross(up, u) equals n, as GridTriangles needs for outward faces.
        const Vec3 u = Vec3::Cross(n, up);
        // Noted before adding, so several grids can share one mesh.
        const uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
        for (int j = 0; j <= dv; ++j) {
            const float tv = static_cast<float>(j) / static_cast<float>(dv);
            for (int i = 0; i <= du; ++i) {
                const float tu = static_cast<float>(i) / static_cast<float>(du);
                // Offsets run from minus half to plus half the size: sizeU 4 with du 2 gives -2, 0
                // and 2, at u 0, 0.5 and 1.
                Add(c + u * (sizeU * (tu - 0.5f)) + up * (sizeV * (tv - 0.5f)), n, Vec2(tu, tv));
            }
        }
        GridTriangles(base, du, dv);
    }

    // One ring of a surface of revolution about y: radius, height, the normal's radial and y
    // parts, and the ring's v coordinate.
    struct Ring {
        // The normal is given apart from the radius because a pole has radius 0 yet still needs a
        // normal, straight up or down.
        float radius, y, nRadial, nY, v;
    };

    // The surface through rings (given from bottom to top), segments around, with a seam of
    // duplicated vertices at angle 0 so u runs from 0 to 1. Rings of radius 0 are poles.
    void Lathe(const std::vector<Ring>& rings, int segments) {
        const uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
        for (const Ring& r : rings) {
            for (int i = 0; i <= segments; ++i) {
                const int k = i == segments ? 0 : i;  // the seam closes on exactly the same point
                const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
                const float ca = std::cos(a), sa = std::sin(a);
                // A pole still gets segments + 1 vertices, all at one point but with different u,
                // so every ring has the row length GridTriangles expects.
                Add(Vec3(r.radius * ca, r.y, r.radius * sa), Vec3(r.nRadial * ca, r.nY, r.nRadial * sa).Normalized(),
                    Vec2(static_cast<float>(i) / static_cast<float>(segments), r.v));
            }
        }
        // There must be at least one ring, since front() and back() are read below.
        const int bands = static_cast<int>(rings.size()) - 1;
        // The exact comparison with 0 works because the sphere and capsule profiles write 0 for
        // their poles instead of a cosine that is only nearly 0.
        GridTriangles(base, segments, bands, rings.front().radius == 0.0f, rings.back().radius == 0.0f);
    }

    std::shared_ptr<Mesh> Finish(std::string name) {
        mesh->name = std::move(name);
        mesh->colors.assign(mesh->vertices.size(), Color32{255, 255, 255, 255});
        // The indices have to be in place before RecalculateTangents, which walks the sub-meshes
        // and also reads the normals and uv gathered by Add.
        mesh->SetTriangles(std::move(indices), 0);
        mesh->RecalculateTangents();
        mesh->RecalculateBounds();
        return mesh;
    }
};

// Out-of-range counts are pulled in, not refused: 2 segments with a minimum of 3 become 3.
int ClampCount(int n, int minimum) { return std::clamp(n, minimum, kMaxCount); }

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Each side is a grid of d x d quads with vertices of its own, so edges stay hard: 24 vertices for
// d = 1, 54 for d = 2.
std::shared_ptr<Mesh> BoxWith(Vec3 size, int d, const char* name) {
    size = Abs(size);
    struct Face {
        // The outward normal, and the direction in which v grows on that side.
        Vec3 n, up;
    } const faces[] = {
        {Vec3::Right(), Vec3::Up()},   {Vec3::Left(), Vec3::Up()},   {Vec3::Up(), Vec3::Forward()},
        {Vec3::Down(), Vec3::Back()},  {Vec3::Forward(), Vec3::Up()}, {Vec3::Back(), Vec3::Up()},
    };
    Builder b;
    for (const Face& f : faces) {
        // The axes are unit vectors along x, y or z, so a dot product with their absolute value
        // picks one component of size. For size (2, 4, 6) the right side sits at x = 1, is 6 wide
        // because u is the z axis, and 4 high.
        const Vec3 u = Vec3::Cross(f.n, f.up);
        b.FlatGrid(f.n * (Vec3::Dot(Abs(f.n), size) * 0.5f), f.n, f.up, Vec3::Dot(Abs(u), size),
                   Vec3::Dot(Abs(f.up), size), d, d);
    }
    return b.Finish(name);
}

// Rings of a half sphere of radius r centred at height cy, from the pole (bottom half) or the
// equator (top half), steps bands; v from the height over [y0, y0 + h].
void HalfSphereRings(std::vector<Builder::Ring>& out, float r, float cy, int steps, bool top, float y0, float h,
                     bool skipEquator) {
    // Rings come out from bottom to top in both halves, the order Lathe needs. skipEquator matters
    // for the top half only.
    for (int j = 0; j <= steps; ++j) {
        if (top && j == 0 && skipEquator) continue;
        const float t = static_cast<float>(j) / static_cast<float>(steps);
        // The latitude: with 2 steps the bottom half takes -90, -45 and 0 degrees, the top half 0,
        // 45 and 90.
        const float phi = top ? 0.5f * kPi * t : 0.5f * kPi * (t - 1.0f);
        const bool pole = top ? j == steps : j == 0;
        // Poles get exact values, because the float cosine of a right angle is not quite 0 and
        // Lathe would then keep the triangles without area.
        const float c = pole ? 0.0f : std::cos(phi);
        const float s = pole ? (top ? 1.0f : -1.0f) : std::sin(phi);
        const float y = cy + r * s;
        out.push_back({r * c, y, c, s, h > 0.0f ? (y - y0) / h : 0.0f});
    }
}

}  // namespace

std::shared_ptr<Mesh> Box(Vec3 size) { return BoxWith(size, 1, "box"); }

std::shared_ptr<Mesh> SubdividedBox(Vec3 size, int divisions) {
    return BoxWith(size, ClampCount(divisions, 1), "subbox");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    radius = std::fabs(radius);
    height = std::fabs(height);
    segments = ClampCount(segments, 3);
    const float hy = height * 0.5f;
    Builder b;
    // The wall has just two rings, both with horizontal normals. The caps add vertices of their
    // own, so the rim is shaded as a sharp edge.
    b.Lathe({{radius, -hy, 1, 0, 0}, {radius, hy, 1, 0, 1}}, segments);
    // Caps: a centre and a ring each, uv mapped flat.
    for (int side = 0; side < 2; ++side) {
        const bool top = side == 1;
        const Vec3 n = top ? Vec3::Up() : Vec3::Down();
        const float y = top ? hy : -hy;
        const uint32_t centre = b.Add(Vec3(0, y, 0), n, Vec2(0.5f, 0.5f));
        for (int i = 0; i < segments; ++i) {
            // Unlike the wall, a cap needs no seam vertex: its uv comes from the position and is
            // the same at angle 0 and at a full turn. On the bottom cap v runs the other way, so
            // the texture is not mirrored when seen from below.
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            b.Add(Vec3(radius * ca, y, radius * sa), n, Vec2(0.5f + 0.5f * ca, top ? 0.5f + 0.5f * sa : 0.5f - 0.5f * sa));
        }
        for (int i = 0; i < segments; ++i) {
            const uint32_t p = centre + 1 + static_cast<uint32_t>(i);
            // The modulo closes the fan: with 24 segments the last triangle joins ring vertex 23
            // to vertex 0.
            const uint32_t q = centre + 1 + static_cast<uint32_t>((i + 1) % segments);
            // Angles grow from +x towards +z, so the order centre, q, p faces up and centre, p, q
            // faces down.
            if (top)
                b.Tri(centre, q, p);
            else
                b.Tri(centre, p, q);
        }
    }
    return b.Finish("cylinder");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
    radius = std::fabs(radius);
    segments = ClampCount(segments, 3);
    rings = ClampCount(rings, 2);
    std::vector<Builder::Ring> profile;
    for (int j = 0; j <= rings; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(rings);
        // The latitude from -90 to 90 degrees: 2 rings give both poles and the equator, that is
        // rings + 1 profile entries.
        const float phi = kPi * (t - 0.5f);
        const bool pole = j == 0 || j == rings;
        const float c = pole ? 0.0f : std::cos(phi);
        const float s = pole ? (j == 0 ? -1.0f : 1.0f) : std::sin(phi);
        // v advances evenly with the latitude here, whereas the capsule takes v from the height.
        profile.push_back({radius * c, radius * s, c, s, t});
    }
    Builder b;
    b.Lathe(profile, segments);
    return b.Finish("sphere");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments) {
    radius = std::fabs(radius);
    // height includes both round ends, so it cannot be less than the diameter: radius 1 with
    // height 1 becomes height 2, a sphere.
    height = std::max(std::fabs(height), 2.0f * radius);
    segments = ClampCount(segments, 3);
    // 24 segments give 6 bands per half; 5 segments would give 1 and are raised to 2.
    const int steps = std::max(2, segments / 4);  // bands per half sphere
    // Half the length of the straight wall: radius 1 and height 5 give 1.5, so the half spheres
    // are centred at y = -1.5 and 1.5.
    const float halfStraight = height * 0.5f - radius;
    const float y0 = -height * 0.5f;
    std::vector<Builder::Ring> profile;
    // Ends on the lower equator. When there is a straight part the top half starts on the upper
    // equator, and the band Lathe puts between these two rings is the wall.
    HalfSphereRings(profile, radius, -halfStraight, steps, false, y0, height, false);
    // Without a straight part the two halves share their equator ring.
    HalfSphereRings(profile, radius, halfStraight, steps, true, y0, height, !(halfStraight > 0.0f));
    Builder b;
    b.Lathe(profile, segments);
    return b.Finish("capsule");
}

std::shared_ptr<Mesh> Plane(float sizeX, float sizeZ, int divX, int divZ) {
    Builder b;
    // Faces up, with u along +x and v along +z.
    b.FlatGrid(Vec3(), Vec3::Up(), Vec3::Forward(), std::fabs(sizeX), std::fabs(sizeZ), ClampCount(divX, 1),
               ClampCount(divZ, 1));
    return b.Finish("plane");
}

std::shared_ptr<Mesh> Quad(float w, float h) {
    Builder b;
    // Faces -z, with u along +x and v along +y.
    b.FlatGrid(Vec3(), Vec3::Back(), Vec3::Up(), std::fabs(w), std::fabs(h), 1, 1);
    return b.Finish("quad");
}

// ---------------------------------------------------------------------------------------------
// Content mesh names

namespace {

// Written out so that it does not depend on the locale and accepts any char value, which the C
// library's isspace does not.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The tokens are views into s, so the text must outlive them.
std::vector<std::string_view> Tokens(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        // Trailing blanks end here instead of giving an empty token: " box  1 " yields "box" and
        // "1".
        if (i == s.size()) break;
        size_t j = i;
        while (j < s.size() && !IsSpace(s[j])) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// One optional whole number of a kind; what is its wording in error messages.
struct CountSpec {
    const char* what;
    int def;  // -1: half the previous count (at least the minimum)
    int minimum;
};

struct KindSpec {
    const char* kind;
    // Only the first sizeCount names are used, and countCount limits counts in the same way.
    const char* sizeNames[3];
    int sizeCount;
    CountSpec counts[2];
    int countCount;
};

// A new kind also needs its own branch in FromSpec, where whatever matches no branch becomes a
// quad, and a place in the list of the unknown-kind message.
const KindSpec kKinds[] = {
    {"box", {"size x", "size y", "size z"}, 3, {}, 0},
    {"subbox", {"size x", "size y", "size z"}, 3, {{"division count", 8, 1}}, 1},
    {"cylinder", {"radius", "height"}, 2, {{"segment count", 24, 3}}, 1},
    {"sphere", {"radius"}, 1, {{"segment count", 24, 3}, {"ring count", -1, 2}}, 2},
    {"capsule", {"radius", "height"}, 2, {{"segment count", 16, 3}}, 1},
    {"plane", {"size x", "size z"}, 2, {{"x division count", 1, 1}, {"z division count", 1, 1}}, 2},
    {"quad", {"width", "height"}, 2, {}, 0},
    {"humanoid", {"height"}, 1, {}, 0},
};

}  // namespace

std::shared_ptr<Mesh> FromSpec(std::string_view text, std::string* error) {
    const std::vector<std::string_view> tok = Tokens(text);
    // Every error starts with the text as given, so the message can be traced to its source.
    const std::string quoted = "mesh \"" + std::string(text) + "\": ";
    auto fail = [&](const std::string& why) -> std::shared_ptr<Mesh> {
        if (error) *error = quoted + why;
        return nullptr;
    };
    if (tok.empty()) return fail("no mesh kind given");

    const KindSpec* k = nullptr;
    // The match is exact, including case.
    for (const KindSpec& ks : kKinds)
        if (tok[0] == ks.kind) k = &ks;
    if (!k)
        return fail("unknown mesh kind \"" + std::string(tok[0]) +
                    "\" (box, subbox, cylinder, sphere, capsule, plane, quad, humanoid)");

    // The numbers after the kind. Sizes are required and counts optional, so a sphere takes from 1
    // to 3 numbers.
    const int given = static_cast<int>(tok.size()) - 1;
    if (given < k->sizeCount) {
        std::string names;
        for (int i = 0; i < k->sizeCount; ++i) names += (i ? ", " : "") + std::string(k->sizeNames[i]);
        return fail(std::string(k->kind) + " needs " + std::to_string(k->sizeCount) + " size" +
                    (k->sizeCount > 1 ? "s" : "") + " (" + names + "), " + std::to_string(given) + " given");
    }
    if (given > k->sizeCount + k->countCount)
        return fail("too many numbers for " + std::string(k->kind) + " (at most " +
                    std::to_string(k->sizeCount + k->countCount) + ")");

    float sizes[3] = {0, 0, 0};
    for (int i = 0; i < k->sizeCount; ++i) {
        const std::string_view t = tok[static_cast<size_t>(1 + i)];
        // Zero, negative and non-finite sizes are refused here, although the generators themselves
        // would take the absolute value of a negative one.
        float v = 0;
        if (!ParseFloat(t, v) || !std::isfinite(v) || !(v > 0.0f))
            return fail(std::string(k->sizeNames[i]) + " \"" + std::string(t) + "\" is not a positive number");
        sizes[i] = v;
    }
    int counts[2] = {0, 0};
    for (int i = 0; i < k->countCount; ++i) {
        const CountSpec& c = k->counts[i];
        const size_t at = static_cast<size_t>(1 + k->sizeCount + i);
        // Numbers are matched by position, so counts can be left out from the end only: to give a
        // sphere's rings, its segments must be given too.
        if (at < tok.size()) {
            int v = 0;
            if (!ParseInt(tok[at], v) || v < c.minimum || v > kMaxCount)
                return fail(std::string(c.what) + " \"" + std::string(tok[at]) + "\" is not a whole number from " +
                            std::to_string(c.minimum) + " to " + std::to_string(kMaxCount));
            counts[i] = v;
        } else {
            // A def of -1 reads the count before it, so it cannot be used for a kind's first
            // count. "sphere 1" gets 24 segments and 12 rings; "sphere 1 3" gets 3 / 2 = 1, raised
            // to 2 rings.
            counts[i] = c.def >= 0 ? c.def : std::max(c.minimum, counts[i - 1] / 2);
        }
    }

    std::shared_ptr<Mesh> mesh;
    const std::string kind = k->kind;
    if (kind == "box")
        mesh = Box(Vec3(sizes[0], sizes[1], sizes[2]));
    else if (kind == "subbox")
        mesh = SubdividedBox(Vec3(sizes[0], sizes[1], sizes[2]), counts[0]);
    else if (kind == "cylinder")
        mesh = Cylinder(sizes[0], sizes[1], counts[0]);
    else if (kind == "sphere")
        mesh = Sphere(sizes[0], counts[0], counts[1]);
    else if (kind == "capsule")
        mesh = Capsule(sizes[0], sizes[1], counts[0]);
    else if (kind == "plane")
        mesh = Plane(sizes[0], sizes[1], counts[0], counts[1]);
    else if (kind == "humanoid")
        mesh = Humanoid::Body(sizes[0]);
    else
        mesh = Quad(sizes[0], sizes[1]);

    // Replaces the generator's name with the tokens joined by single blanks, so texts that differ
    // only in spacing give the same name. Defaults are not written in and numbers keep their
    // spelling: "sphere  1" is named "sphere 1".
    std::string name;
    for (size_t i = 0; i < tok.size(); ++i) name += (i ? " " : "") + std::string(tok[i]);
    mesh->name = name;
    return mesh;
}

}  // namespace eng::MeshGen
