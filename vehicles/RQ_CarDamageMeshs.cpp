/*
 * Sorts the vertices of registered meshes into grid boxes, then dents and repairs them through
 * working copies. Add fills the boxes, Diformation stores one dent in the shared fields and queues
 * the vertex groups of the boxes it reaches, and Update works the queue off over as many frames as
 * it takes. The drawn meshes get the result when the queue runs empty, so a dent shows in one go.
 * The queue and the cached group pointers refer to groups owned by the boxes, so code that frees a
 * group must drop those pointers too.
 */
#include "vehicles/RQ_CarDamageMeshs.h"

#include <algorithm>
#include <cmath>

#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Object.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/MeshRenderer.h"

using eng::Color32;
using eng::Vec3;
using Type = RQ_CarDamageMeshs::CarDamageType;

namespace {

// The integer part of c / 0.7 + offset, kept inside 0..max.
int Cell(float c, int offset, int max) {
    const float f = c / RQ_CarDamageMeshs::mul + float(offset);
    // Clamping before the cast keeps huge values from overflowing int, and a non-finite coordinate
    // goes to cell 0. For x = -0.5 and offset 2, f is 1.29, giving cell 1, which spans -0.7 to 0.
    // Vertices beyond the grid land in its edge boxes.
    int i = std::isfinite(f) ? int(std::clamp(f, -1.0f, float(max + 1))) : 0;
    return std::clamp(i, 0, max);
}

bool Same(const Color32& a, const Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

// ---- mesh data ----------------------------------------------------------------------------------

RQ_CarDamageMeshs::MeshData::MeshData(std::shared_ptr<eng::Mesh> shared, eng::MeshFilter* f)
    : shaderMesh(shared), mesh(shared), filter(f) {
    vertexes = shared->vertices;
    // The colours must match the vertices in number, since both are indexed alike: extra ones are
    // cut off, and too short a list is replaced by zeros.
    if (shared->colors.size() >= shared->vertices.size())
        colors.assign(shared->colors.begin(), shared->colors.begin() + long(shared->vertices.size()));
    else
        colors.assign(shared->vertices.size(), Color32{0, 0, 0, 0});
}

void RQ_CarDamageMeshs::MeshData::Up() {
    if (!isNeedSubmit) return;
    isNeedSubmit = false;
    eng::MeshFilter* f = filter.get();
    if (f && mesh == shaderMesh) {
        // Still drawing the car's shared mesh: only a real difference earns a mesh of its own.
        const auto& sv = shaderMesh->vertices;
        const auto& sc = shaderMesh->colors;
        bool differs = sc.size() != colors.size() || sv != vertexes;
        for (size_t i = 0; !differs && i < colors.size(); ++i) differs = !Same(sc[i], colors[i]);
        if (!differs) return;
        // The copy keeps dents out of the shared mesh, which is also what Fix reads to restore the
        // car.
        mesh = shaderMesh->Copy();
        mesh->name = shaderMesh->name;
        f->SetMesh(mesh);
    }
    mesh->vertices = vertexes;
    mesh->colors = colors;
    mesh->RecalculateBounds();
    mesh->MarkChanged();
}

void RQ_CarDamageMeshs::MeshData::Fix() {
    vertexes = shaderMesh->vertices;
    if (shaderMesh->colors.size() >= vertexes.size())
        colors.assign(shaderMesh->colors.begin(), shaderMesh->colors.begin() + long(vertexes.size()));
    else
        colors.assign(vertexes.size(), Color32{0, 0, 0, 0});
    isNeedSubmit = true;
    // Submitted at once, without waiting for Update. A mesh still shared and equal to its source
    // stays shared; a mesh of its own is kept and overwritten with the delivered data.
    Up();
}

// ---- one box's vertices of one mesh -------------------------------------------------------------

void RQ_CarDamageMeshs::BoxMeshVertexes::AddValue(uint8_t& to, float val) {
    if (!std::isfinite(val)) return;
    // The fraction is dropped toward zero, so adding and subtracting the same val use the same
    // step: 0.5 gives 127 either way. Changes below 1/255 have no effect.
    const float k = std::trunc(std::clamp(val * 255.0f, -1024.0f, 1024.0f));
    to = uint8_t(std::clamp(float(to) + k, 0.0f, 255.0f));
}

void RQ_CarDamageMeshs::BoxMeshVertexes::MinValue(uint8_t& to, float val) { AddValue(to, -val); }

bool RQ_CarDamageMeshs::BoxMeshVertexes::Deform(const RQ_CarDamageMeshs& d, int& budget) {
    MeshData& md = *meshData;
    // The hit and the outside point are brought into the mesh's own space once, the reverse of the
    // placement in Add, so the vertices can be compared without converting each one.
    const Vec3 h = rotInv * (d.local_pos - initPos);
    const Vec3 o = rotInv * (d.point_to_dir - initPos);
    // Set even if no vertex ends up changed; Up compares the data before it gives a shared mesh a
    // copy.
    md.isNeedSubmit = true;
    const int n = int(verts.size());
    while (curIndex < n) {
        const int vi = verts[size_t(curIndex)];
        Vec3& v = md.vertexes[size_t(vi)];
        Color32& col = md.colors[size_t(vi)];
        Color32 c = col;
        const float dist = Vec3::Distance(h, v);
        if (d.type == Type::cdt_Mine && dist < 1.5f) {
            const float k = 1 - dist / 1.5f;
            AddValue(c.g, k);
            MinValue(c.b, k);
        }
        if (dist < 1) {
            const float s = 1 - dist;
            // The strength falls off linearly to zero at 1 m: with d.val at 100, a vertex 0.5 m
            // away gets A = 0.5.
            const float A = s * d.val * 0.01f;
            if (d.type == Type::cdt_Roket) {
                AddValue(c.g, s);
                MinValue(c.r, s);
                MinValue(c.b, s);
            } else if (d.type == Type::cdt_Collision) {
                AddValue(c.r, A);
            }
            // Alpha holds the damage so far and resists more of it. At alpha 255, 0.9 comes off,
            // so A = 1 moves the vertex 0.01 m, while A = 3 moves it 0.21 m.
            const float M = A - 0.9f * float(col.a) / 255.0f;
            AddValue(c.a, A);
            if (M > 0.001f) v += (v - o).Normalized() * (0.1f * M);
        }
        if (!Same(c, col)) col = c;
        ++curIndex;
        // curIndex has already moved on, so the next frame starts at the following vertex. If the
        // budget ends exactly on the last one, the next call skips the loop and reports the group
        // done.
        if (--budget <= 0) return false;
    }
    curIndex = 0;
    return true;
}

// ---- the deformer -------------------------------------------------------------------------------

RQ_CarDamageMeshs::RQ_CarDamageMeshs() {
    needUpdate.reserve(10);
    boxes.reserve(boxesF.size());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 12; ++k) {
                DamageBox& b = BoxAt(i, j, k);
                // The offsets centre the grid on the car's origin: x and y run from -1.4 to 1.4, z
                // from -4.2 to 4.2.
                const Vec3 mn(float(i - x_count) * mul, float(j - y_count) * mul, float(k - z_count) * mul);
                b.aabb = RQ_AABB(mn, mn + Vec3(mul, mul, mul));
                boxes.push_back(&b);
            }
}

RQ_CarDamageMeshs::MeshData* RQ_CarDamageMeshs::GetOrCreateMeshData(const std::shared_ptr<eng::Mesh>& shared,
                                                                      eng::MeshFilter* filter) {
    for (auto& md : meshDatas) {
        // Meshes are told apart by their filter, so two filters that draw the same shared mesh get
        // separate working copies. Without a filter the mesh itself is the key.
        if (filter ? md->filter.get() == filter : (!md->filter && md->mesh == shared)) return md.get();
    }
    meshDatas.push_back(std::make_unique<MeshData>(shared, filter));
    return meshDatas.back().get();
}

void RQ_CarDamageMeshs::Add(std::shared_ptr<eng::Mesh> shared, eng::MeshFilter* filter, const eng::Transform* meshTr,
                            const eng::Transform* carTr) {
    // The box list is empty after DestroySelf, and nothing can be registered from then on.
    if (boxes.empty() || !shared) return;
    MeshData* md = GetOrCreateMeshData(shared, filter);
    const Vec3 p0 = RQ_Zelqa_Help::localPositionByTransform(meshTr, carTr);
    const eng::Quat r = RQ_Zelqa_Help::localRotationByTransform(meshTr, carTr);
    const eng::Quat rInv = eng::Quat::Inverse(r);
    if (md->colors.size() != md->vertexes.size()) md->colors.assign(md->vertexes.size(), Color32{});
    for (size_t n = 0; n < md->vertexes.size(); ++n) {
        md->colors[n] = Color32{0, 0, 0, 255};
        const Vec3 c = p0 + r * md->vertexes[n];
        DamageBox& box = BoxAt(Cell(c.x, x_count, 3), Cell(c.y, y_count, 3), Cell(c.z, z_count, 11));
        // Neighbouring vertices often fall into the same box, so the group used last is tried
        // before the search through the box's groups.
        BoxMeshVertexes* g = box.lastMeshVertexes && box.lastMeshVertexes->meshData == md ? box.lastMeshVertexes : nullptr;
        for (size_t i = 0; !g && i < box.meshs.size(); ++i)
            if (box.meshs[i]->meshData == md) g = box.meshs[i].get();
        if (!g) {
            box.meshs.push_back(std::make_unique<BoxMeshVertexes>());
            g = box.meshs.back().get();
            g->meshData = md;
            g->rotInv = rInv;
            g->initPos = p0;
        }
        g->verts.push_back(int(n));
        box.lastMeshVertexes = g;
    }
    md->isNeedSubmit = true;
    md->Up();
}

Vec3 RQ_CarDamageMeshs::Diformation(Vec3 p, float v, Vec3 w, CarDamageType t) {
    const float now = RQ_Zelqa_Time::Ms();
    // The queued groups read type, local_pos, val and point_to_dir on later frames, so these must
    // not change until the queue is empty. A refused hit leaves the running dent as it is.
    if (!(now - lastTimeDiformation > 1000) || !needUpdate.empty()) return Vec3();
    type = t;
    local_pos = p;
    lastTimeDiformation = now;
    // Strength is capped at 4000: a hit of 1000 gives 100, and anything from 4000 up gives 400.
    val = std::min(v, 4000.0f) * 0.1f;
    // One metre back against the inward direction: for p = (1, 0, 0) and w = (-1, 0, 0) the point
    // is (2, 0, 0), and vertices moving away from it go into the body.
    point_to_dir = p - w.Normalized();
    for (DamageBox* b : boxes) {
        // The radius matches the 1 m reach of the vertex push in Deform, so no box with a vertex
        // to move is missed inside the grid.
        if (!b->aabb.intersectSphere(p, 1)) continue;
        b->time = now;
        for (auto& g : b->meshs) needUpdate.push_back(g.get());
    }
    return point_to_dir;
}

void RQ_CarDamageMeshs::Update() {
    if (needUpdate.empty()) return;
    int budget = kBudget;
    while (!needUpdate.empty()) {
        if (!needUpdate.front()->Deform(*this, budget)) return;
        needUpdate.erase(needUpdate.begin());
        if (needUpdate.empty()) {
            // Only a finished dent is submitted. A dent over 200 vertices takes 80, 80 and 40, and
            // shows on the third frame.
            for (auto& md : meshDatas) md->Up();
            return;
        }
        if (budget <= 0) return;
    }
}

void RQ_CarDamageMeshs::Fix() {
    for (auto& md : meshDatas) md->Fix();
}

void RQ_CarDamageMeshs::DestroySelf() {
    // The queue goes first, as its pointers lead into the groups freed below.
    needUpdate.clear();
    for (DamageBox& b : boxesF) {
        b.meshs.clear();
        b.lastMeshVertexes = nullptr;
    }
    boxes.clear();
}

void RQ_CarDamageMeshs::RemoveNotUsedBoxes() {
    // Only the pointers leave the list; the boxes themselves stay in boxesF, where BoxAt still
    // reaches them.
    std::erase_if(boxes, [](DamageBox* b) {
        if (!b->meshs.empty()) return false;
        b->lastMeshVertexes = nullptr;
        return true;
    });
}

void RQ_CarDamageMeshs::NoDifformForEntity(const eng::Mesh* mesh) {
    auto matches = [mesh](const BoxMeshVertexes* g) {
        return g->meshData && (g->meshData->mesh.get() == mesh || g->meshData->shaderMesh.get() == mesh);
    };
    // Queue entries and cached pointers are removed while the groups still exist, because matches
    // reads through them; the groups are freed last.
    std::erase_if(needUpdate, matches);
    for (DamageBox& b : boxesF) {
        if (b.lastMeshVertexes && matches(b.lastMeshVertexes)) b.lastMeshVertexes = nullptr;
        std::erase_if(b.meshs, [&](const std::unique_ptr<BoxMeshVertexes>& g) { return matches(g.get()); });
    }
}

void RQ_CarDamageMeshs::DrawDebug(const eng::Transform* car) const {
    if (!car) return;
    const float now = RQ_Zelqa_Time::Ms();
    for (const DamageBox* b : boxes) {
        // A box turns red when a dent reaches it and fades to white in 500 ms; after 250 ms k is
        // 0.5 and the colour (1, 0.5, 0.5).
        const float k = std::clamp(1 - (now - b->time) / 500.0f, 0.0f, 1.0f);
        b->aabb.DrawDebug(car->position(), car->rotation(), eng::Color(1, 1 - k, 1 - k, 1));
    }
}
