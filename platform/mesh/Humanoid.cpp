/*
 * Generates a skinned humanoid mesh and its bone list from constants laid out for a 1.8 m figure.
 * Body reads joint positions from the rig, then has Builder place tubes and ellipsoids between
 * them, each with its own texture band and bone weights. Builder works in rig units and scales a
 * vertex only when storing it. Bone numbers, the rows of kRig and the bind poses share one order,
 * so they must change together. The parts are separate surfaces that overlap or meet at equal
 * rings; nothing welds them.
 */
#include "platform/mesh/Humanoid.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/FloatText.h"

namespace eng::Humanoid {

namespace {

// The rig at 1.8 m: name, parent, local position.
struct RigRow {
    const char* name;
    int parent;
    float x, y, z;
};
// Parents stand before their children, and the row order must match enum B, whose values are used
// as indices into this table's rig. Positions are relative to the parent: the left upper arm comes
// to x -0.05 - 0.16 = -0.21 and y 0.95 + 0.11 + 0.17 + 0.18 - 0.01 = 1.40.
const RigRow kRig[] = {
    {"Hips", -1, 0, 0.95f, 0},           {"Spine", 0, 0, 0.11f, 0},          {"Chest", 1, 0, 0.17f, 0},
    {"Head", 2, 0, 0.33f, 0},            {"LeftShoulder", 2, -0.05f, 0.18f, 0}, {"LeftUpperArm", 4, -0.16f, -0.01f, 0},
    {"LeftLowerArm", 5, 0, -0.28f, 0},   {"LeftHand", 6, 0, -0.25f, 0},      {"RightShoulder", 2, 0.05f, 0.18f, 0},
    {"RightUpperArm", 8, 0.16f, -0.01f, 0}, {"RightLowerArm", 9, 0, -0.28f, 0}, {"RightHand", 10, 0, -0.25f, 0},
    {"LeftUpperLeg", 0, -0.1f, -0.05f, 0}, {"LeftLowerLeg", 12, 0, -0.43f, 0}, {"LeftFoot", 13, 0, -0.39f, 0},
    {"LeftToes", 14, 0, -0.05f, 0.13f},  {"RightUpperLeg", 0, 0.1f, -0.05f, 0}, {"RightLowerLeg", 16, 0, -0.43f, 0},
    {"RightFoot", 17, 0, -0.39f, 0},     {"RightToes", 18, 0, -0.05f, 0.13f},
};

enum B {
    kHips, kSpine, kChest, kHead, kLShoulder, kLUpperArm, kLLowerArm, kLHand, kRShoulder, kRUpperArm, kRLowerArm,
    kRHand, kLUpperLeg, kLLowerLeg, kLFoot, kLToes, kRUpperLeg, kRLowerLeg, kRFoot, kRToes
};

// Texture bands of the body (v ranges).
struct Band {
    float v0, v1;
};
// The body parts share one texture, split into four equal strips by v; each part keeps its v
// inside its own strip.
constexpr Band kTrousers{0.0f, 0.25f}, kShirt{0.25f, 0.5f}, kSkin{0.5f, 0.75f}, kShoes{0.75f, 1.0f};

// Sets just the bone index; the weights stay as BoneWeight initialises them.
BoneWeight Only(int b) {
    BoneWeight w;
    w.index[0] = uint8_t(b);
    return w;
}
// From bone a (f = 0) to bone b (f = 1).
BoneWeight Mix(int a, int b, float f) {
    // Clamping keeps both weights in 0..1, and they add up to 1.
    f = Clamp01(f);
    BoneWeight w;
    w.index[0] = uint8_t(a);
    w.index[1] = uint8_t(b);
    w.weight[0] = 1 - f;
    w.weight[1] = f;
    w.weight[2] = w.weight[3] = 0;
    return w;
}
// Eases from 0 at e0 to 1 at e1 with a flat slope at both ends; e0 and e1 must differ. Halfway
// gives 0.5, while 0.3 of the way gives 0.09 x 2.4 = 0.216.
float Smooth(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

class Builder {
public:
    Builder(Mesh& m, float scale) : m_(m), k_(scale) {
        if (m_.subMeshes.size() < 3) m_.subMeshes.resize(3);
    }

    // A tube from a to b (1.8 m rig units) with elliptic rings: radius(t) gives the half-widths
    // across (x of the rig) and in depth, weight(t) the bones, t from 0 at a to 1 at b.
    void Tube(int sub, Vec3 a, Vec3 b, int rings, int segs, Band band, const std::function<Vec2(float)>& radius,
              const std::function<BoneWeight(float)>& weight, bool capA, bool capB) {
        Vec3 d = (b - a).Normalized();
        // Starts from x unless the tube itself runs nearly along x, where removing the part along
        // d would leave almost nothing to normalise.
        Vec3 across = std::fabs(d.x) < 0.9f ? Vec3::Right() : Vec3::Forward();
        across = (across - d * Vec3::Dot(across, d)).Normalized();
        Vec3 depth = Vec3::Cross(d, across).Normalized();
        // For a tube going up, the cross product points backwards and is flipped; for one going
        // down it already points forward. A tube running along z has no forward side, so it is
        // left alone.
        if (Vec3::Dot(depth, Vec3::Forward()) < 0 && std::fabs(d.z) < 0.9f) depth = depth * -1.0f;
        // Indices are relative to the whole mesh, so each part remembers where its own vertices
        // begin.
        const uint32_t first = uint32_t(m_.vertices.size());
        for (int i = 0; i <= rings; ++i) {
            float t = float(i) / float(rings);
            Vec3 c = Vec3::LerpUnclamped(a, b, t);
            Vec2 r = radius(t);
            BoneWeight w = weight(t);
            // The last vertex of a ring repeats the first position with u 1 instead of 0, so the
            // texture does not run backwards across the seam. That makes segs + 1 vertices per
            // ring, the stride used below.
            for (int j = 0; j <= segs; ++j) {
                float phi = 2 * kPi * float(j) / float(segs);
                // phi 0 faces forward (+z for upright parts): the texture's middle is the front.
                Vec3 p = c + depth * (r.y * std::cos(phi)) + across * (r.x * std::sin(phi));
                Add(p, {float(j) / float(segs), band.v0 + (band.v1 - band.v0) * t}, w);
            }
        }
        std::vector<uint32_t>& idx = m_.subMeshes[size_t(sub)].indices;
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segs; ++j) {
                uint32_t p0 = first + uint32_t(i * (segs + 1) + j), p1 = p0 + 1;
                uint32_t q0 = p0 + uint32_t(segs + 1), q1 = q0 + 1;
                // The two triangles share the diagonal p0 to q1. Their winding does not matter
                // here, since Push turns them as needed.
                Tri(idx, p0, q0, q1, a, b);
                Tri(idx, p0, q1, p1, a, b);
            }
        // Closes an end with a fan around a tip pushed out by 0.35 of the ring's x half-width. For
        // the pelvis that is 0.15 x 0.35 = 0.0525 below y 0.80. The tube's midpoint serves as the
        // inside when facing the triangles.
        auto cap = [&](int ring, Vec3 tip, float t) {
            uint32_t centre = Add(tip, {0.5f, band.v0 + (band.v1 - band.v0) * t}, weight(t));
            uint32_t base = first + uint32_t(ring * (segs + 1));
            for (int j = 0; j < segs; ++j) TriOut(idx, centre, base + uint32_t(j), base + uint32_t(j + 1), (a + b) * 0.5f);
        };
        if (capA) cap(0, a - d * (radius(0).x * 0.35f), 0);
        if (capB) cap(rings, b + d * (radius(1).x * 0.35f), 1);
    }

    // An ellipsoid around c with radii r; keep(lat, lon) drops faces (lat in -90..90 degrees,
    // lon -180..180 with 0 forward); uv around it (front at u 0.5) within the band.
    void Ellipsoid(int sub, Vec3 c, Vec3 r, int segs, int rings, Band band, const std::function<BoneWeight(Vec3)>& weight,
                   const std::function<bool(float, float)>& keep = {}) {
        const uint32_t first = uint32_t(m_.vertices.size());
        for (int i = 0; i <= rings; ++i) {
            float lat = -90 + 180 * float(i) / float(rings);
            for (int j = 0; j <= segs; ++j) {
                float lon = -180 + 360 * float(j) / float(segs);
                float cl = std::cos(lat * kDeg2Rad);
                Vec3 n{cl * std::sin(lon * kDeg2Rad), std::sin(lat * kDeg2Rad), cl * std::cos(lon * kDeg2Rad)};
                Vec3 p = c + Vec3::Scale(n, r);
                Add(p, {float(j) / float(segs), band.v0 + (band.v1 - band.v0) * float(i) / float(rings)}, weight(p));
            }
        }
        std::vector<uint32_t>& idx = m_.subMeshes[size_t(sub)].indices;
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segs; ++j) {
                if (keep) {
                    // Faces are judged at their middle. A dropped face leaves its vertices in the
                    // mesh, so the index arithmetic stays the same.
                    float lat = -90 + 180 * (float(i) + 0.5f) / float(rings);
                    float lon = -180 + 360 * (float(j) + 0.5f) / float(segs);
                    if (!keep(lat, lon)) continue;
                }
                uint32_t p0 = first + uint32_t(i * (segs + 1) + j), p1 = p0 + 1;
                uint32_t q0 = p0 + uint32_t(segs + 1), q1 = q0 + 1;
                TriOut(idx, p0, q0, q1, c);
                TriOut(idx, p0, q1, p1, c);
            }
    }

private:
    // Positions, uvs and weights grow together here; adding to one alone would shift the others
    // against the vertex indices.
    uint32_t Add(Vec3 p, Vec2 uv, const BoneWeight& w) {
        m_.vertices.push_back(p * k_);
        m_.uv.push_back(uv);
        m_.boneWeights.push_back(w);
        return uint32_t(m_.vertices.size() - 1);
    }
    // Front faces are clockwise seen from outside: the face normal Cross(b - a, c - a) points
    // away from the part's axis (from a to b) or centre.
    void Tri(std::vector<uint32_t>& idx, uint32_t i0, uint32_t i1, uint32_t i2, Vec3 axisA, Vec3 axisB) {
        // Stored vertices are already scaled, while the axis is in rig units, so the scale is
        // taken out again.
        Vec3 p0 = m_.vertices[i0] / k_, p1 = m_.vertices[i1] / k_, p2 = m_.vertices[i2] / k_;
        Vec3 centroid = (p0 + p1 + p2) / 3.0f;
        Vec3 d = axisB - axisA;
        // Finds the axis point nearest the triangle's centre; the direction from there to the
        // centre is outward. The small floor avoids a division by zero for an axis without length.
        float t = Vec3::Dot(centroid - axisA, d) / std::max(Vec3::Dot(d, d), 1e-12f);
        Vec3 out = centroid - (axisA + d * t);
        Push(idx, i0, i1, i2, out);
    }
    void TriOut(std::vector<uint32_t>& idx, uint32_t i0, uint32_t i1, uint32_t i2, Vec3 centre) {
        Vec3 p0 = m_.vertices[i0] / k_, p1 = m_.vertices[i1] / k_, p2 = m_.vertices[i2] / k_;
        Push(idx, i0, i1, i2, (p0 + p1 + p2) / 3.0f - centre);
    }
    void Push(std::vector<uint32_t>& idx, uint32_t i0, uint32_t i1, uint32_t i2, Vec3 out) {
        // The normal's length is twice the triangle's area, so the test below rejects triangles
        // with almost no area, whose direction would be meaningless.
        Vec3 n = Vec3::Cross(m_.vertices[i1] - m_.vertices[i0], m_.vertices[i2] - m_.vertices[i0]);
        if (n.SqrMagnitude() < 1e-14f) return;  // a sliver at a pole or cap
        if (Vec3::Dot(n, out) < 0) std::swap(i1, i2);
        idx.insert(idx.end(), {i0, i1, i2});
    }

    Mesh& m_;
    float k_;
};

}  // namespace

std::vector<Bone> Rig(float height) {
    // Heights outside 1.0 to 2.5 are clamped rather than refused: a request for 0.9 yields the 1.0
    // m rig.
    float k = Clamp(height, 1.0f, 2.5f) / kDefaultHeight;
    std::vector<Bone> rig;
    for (const RigRow& r : kRig) rig.push_back({r.name, r.parent, Vec3{r.x, r.y, r.z} * k});
    return rig;
}

int BoneIndex(const std::vector<Bone>& rig, const std::string& name) {
    for (size_t i = 0; i < rig.size(); ++i)
        if (rig[i].name == name) return int(i);
    return -1;
}

// Adding up local positions along the parents is enough because the rig has no rotations. The walk
// ends at the root's parent, -1; an index outside the rig adds nothing.
Vec3 BindPosition(const std::vector<Bone>& rig, int bone) {
    Vec3 p;
    for (int b = bone; b >= 0 && b < int(rig.size()); b = rig[size_t(b)].parent) p = p + rig[size_t(b)].local;
    return p;
}

// Walks from the bone up to the root and puts each parent in front, giving for example
// Hips/Spine/Chest.
std::string BonePath(const std::vector<Bone>& rig, int bone) {
    std::string path;
    for (int b = bone; b >= 0 && b < int(rig.size()); b = rig[size_t(b)].parent)
        path = path.empty() ? rig[size_t(b)].name : rig[size_t(b)].name + "/" + path;
    return path;
}

std::shared_ptr<Mesh> Body(float height) {
    float h = Clamp(height, 1.0f, 2.5f);
    float k = h / kDefaultHeight;
    // Deliberately the unscaled rig: Builder applies k when storing vertices, so a scaled one
    // would be enlarged twice.
    const std::vector<Bone> rig = Rig(kDefaultHeight);
    auto at = [&](int b) { return BindPosition(rig, b); };
    auto m = std::make_shared<Mesh>();
    Builder bb(*m, k);
    const int segs = 14;

    // Pelvis (trousers) and torso (shirt): rings across the body, wider than deep.
    auto torsoRadius = [](float y) {
        struct K {
            float y, x, z;
        } keys[] = {{0.80f, 0.15f, 0.105f}, {0.95f, 0.165f, 0.115f}, {1.05f, 0.145f, 0.1f},
                    {1.25f, 0.17f, 0.12f},  {1.39f, 0.185f, 0.11f},  {1.47f, 0.07f, 0.06f}};
        if (y <= keys[0].y) return Vec2{keys[0].x, keys[0].z};
        for (size_t i = 0; i + 1 < std::size(keys); ++i)
            if (y <= keys[i + 1].y) {
                // Eases between neighbouring keys. At y 0.98, between 0.95 and 1.05, f is 0.216
                // and the half-width is 0.165 - 0.02 x 0.216, about 0.161.
                float f = Smooth(keys[i].y, keys[i + 1].y, y);
                return Vec2{keys[i].x + (keys[i + 1].x - keys[i].x) * f, keys[i].z + (keys[i + 1].z - keys[i].z) * f};
            }
        return Vec2{keys[std::size(keys) - 1].x, keys[std::size(keys) - 1].z};
    };
    // Takes a height rather than a tube's t, so both torso tubes give the same weights where they
    // meet: at y 0.98, 0.784 hips and 0.216 spine. The two waist rings therefore move together.
    auto torsoWeight = [&](float y) {
        if (y < 1.0f) return Mix(kHips, kSpine, Smooth(0.95f, 1.05f, y));
        if (y < 1.2f) return Mix(kSpine, kChest, Smooth(1.15f, 1.25f, y));
        return Only(kChest);
    };
    const float yPelvis = 0.80f, yWaist = 0.98f, yTop = 1.47f;
    // Only the lower end is capped; the upper ring coincides with the first ring of the shirt.
    bb.Tube(kBodySub, {0, yPelvis, 0}, {0, yWaist, 0}, 4, segs, kTrousers,
            [&](float t) { return torsoRadius(yPelvis + (yWaist - yPelvis) * t); },
            [&](float t) { return torsoWeight(yPelvis + (yWaist - yPelvis) * t); }, true, false);
    bb.Tube(kBodySub, {0, yWaist, 0}, {0, yTop, 0}, 10, segs, kShirt,
            [&](float t) { return torsoRadius(yWaist + (yTop - yWaist) * t); },
            [&](float t) { return torsoWeight(yWaist + (yTop - yWaist) * t); }, false, false);
    // Neck.
    bb.Tube(kBodySub, {0, 1.43f, 0}, {0, 1.6f, 0.01f}, 3, 10, kSkin, [](float) { return Vec2{0.05f, 0.05f}; },
            [](float t) { return Mix(kChest, kHead, Smooth(0.2f, 0.8f, t)); }, false, false);
    // Head and face, nose, hair.
    Vec3 headC{0, 1.685f, 0.01f};
    // The head has its own submesh and uses the full v range. Its top is at 1.685 + 0.115 = 1.80,
    // the height the rig is laid out for.
    bb.Ellipsoid(kHeadSub, headC, {0.092f, 0.115f, 0.105f}, 20, 12, {0, 1}, [](Vec3) { return Only(kHead); });
    // Both band ends are 0.5, so the whole nose samples one row of the face texture.
    bb.Ellipsoid(kHeadSub, {0, 1.67f, 0.108f}, {0.017f, 0.026f, 0.024f}, 8, 5, {0.5f, 0.5f}, [](Vec3) { return Only(kHead); });
    // A slightly larger shell around the head, cut open over the face. With 12 rings the face
    // middles lie 15 degrees apart: in front, 37.5 fails the limit of 38 and the hair starts with
    // the row at 52.5, while at the back the row at -7.5 is kept.
    bb.Ellipsoid(kHairSub, headC + Vec3{0, 0.012f, -0.006f}, {0.099f, 0.118f, 0.112f}, 20, 12, {0, 1},
                 [](Vec3) { return Only(kHead); }, [](float lat, float lon) {
                     float front = std::cos(lon * kDeg2Rad);  // 1 at the face, -1 at the back
                     return lat > (front > 0.3f ? 38.0f : -10.0f + 20.0f * std::max(front, 0.0f));
                 });

    // Arms: shoulder ball and short sleeve (shirt), then bare arm, forearm and hand (skin).
    for (int side = 0; side < 2; ++side) {
        int sh = side ? kRShoulder : kLShoulder, up = side ? kRUpperArm : kLUpperArm;
        int lo = side ? kRLowerArm : kLLowerArm, hand = side ? kRHand : kLHand;
        Vec3 s = at(up), e = at(lo), w = at(hand);
        // The upper half takes 0.3 from the shoulder bone, so the top of the ball follows the arm
        // less than the lower half does.
        bb.Ellipsoid(kBodySub, s + Vec3{0, -0.01f, 0}, {0.066f, 0.066f, 0.066f}, 10, 6, kShirt,
                     [&](Vec3 p) { return p.y > s.y ? Mix(up, sh, 0.3f) : Only(up); });
        // The sleeve covers 45% of the upper arm. It ends at radius 0.056 and the bare arm starts
        // at 0.05, which leaves a small step as the cuff.
        Vec3 sleeve = Vec3::LerpUnclamped(s, e, 0.45f);
        bb.Tube(kBodySub, s, sleeve, 3, 10, kShirt, [](float t) { return Vec2{0.062f - 0.006f * t, 0.062f - 0.006f * t}; },
                [&](float) { return Only(up); }, false, false);
        bb.Tube(kBodySub, sleeve, e, 3, 10, kSkin, [](float t) { return Vec2{0.05f - 0.005f * t, 0.05f - 0.005f * t}; },
                [&](float t) { return Mix(up, lo, Smooth(0.7f, 1.0f, t) * 0.5f); }, false, false);
        // The forearm starts at half upper arm, half forearm, the mix the previous tube ends with,
        // so the elbow rings bend together. It reaches full forearm weight at t 0.15 (0.5 + 0.15 /
        // 0.3 = 1) and blends halfway into the hand near the wrist.
        bb.Tube(kBodySub, e, w, 4, 10, kSkin, [](float t) { return Vec2{0.045f - 0.01f * t, 0.042f - 0.008f * t}; },
                [&](float t) { return t < 0.15f ? Mix(up, lo, 0.5f + t / 0.3f) : Mix(lo, hand, Smooth(0.8f, 1.0f, t) * 0.5f); },
                false, false);
        bb.Ellipsoid(kBodySub, w + Vec3{0, -0.07f, 0.005f}, {0.028f, 0.075f, 0.045f}, 10, 6, kSkin,
                     [&](Vec3) { return Only(hand); });
    }

    // Legs: thigh and shin (trousers), foot (shoes; its front on the toes).
    for (int side = 0; side < 2; ++side) {
        int ul = side ? kRUpperLeg : kLUpperLeg, ll = side ? kRLowerLeg : kLLowerLeg;
        int foot = side ? kRFoot : kLFoot, toes = side ? kRToes : kLToes;
        Vec3 hip = at(ul), knee = at(ll), ankle = at(foot);
        // Starts 0.03 above the hip joint with equal hip and thigh weights, so the top of the leg
        // bends with the pelvis. From t 0.2 the thigh bone has full weight, until the knee blend
        // begins at 0.8.
        bb.Tube(kBodySub, hip + Vec3{0, 0.03f, 0}, knee, 6, 12, kTrousers,
                [](float t) { return Vec2{0.085f - 0.027f * t, 0.085f - 0.027f * t}; },
                [&](float t) { return t < 0.2f ? Mix(kHips, ul, 0.5f + t / 0.4f) : Mix(ul, ll, Smooth(0.8f, 1.0f, t) * 0.5f); },
                false, false);
        bb.Tube(kBodySub, knee, ankle + Vec3{0, 0.02f, 0}, 6, 12, kTrousers,
                [](float t) { return Vec2{0.058f - 0.016f * t, 0.06f - 0.016f * t}; },
                [&](float t) { return t < 0.15f ? Mix(ul, ll, 0.5f + t / 0.3f) : Mix(ll, foot, Smooth(0.85f, 1.0f, t) * 0.5f); },
                false, false);
        float toeZ = at(toes).z;
        // The ankle is at y 0.08, so the centre lies at 0.05, and with a radius of 0.05 the sole
        // touches y 0.
        bb.Ellipsoid(kBodySub, ankle + Vec3{0, -0.03f, 0.05f}, {0.05f, 0.05f, 0.13f}, 12, 6, kShoes,
                     [&](Vec3 p) { return Mix(foot, toes, Smooth(toeZ - 0.03f, toeZ + 0.03f, p.z / k)); });
    }

    // Bind poses: the rig has no rotations, so each is the move from the bone back to the origin.
    for (size_t b = 0; b < rig.size(); ++b) m->bindPoses.push_back(Mat4::Translate(BindPosition(rig, int(b)) * -k));
    m->name = "humanoid " + FormatFloat(h);
    // Sized from the vertex count, so it has to follow the last part added.
    m->colors.assign(m->vertices.size(), Color32{255, 255, 255, 255});
    m->NormalizeBoneWeights();
    m->RecalculateNormals();
    // Tangents are worked out after the normals, since they build on them.
    m->RecalculateTangents();
    m->RecalculateBounds();
    m->MarkChanged();
    m->MarkIndicesChanged();
    return m;
}

}  // namespace eng::Humanoid
