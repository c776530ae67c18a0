#pragma once
// The body deformer of a car's damage hub. The car's space (x right, y up, z forward, metres) is
// cut into a 4 x 4 x 12 grid of 0.7 m boxes; every vertex of a registered body mesh belongs to the
// box it lies in. A dent visits the boxes within 1 m of the hit and moves their vertices away from
// a point outside the body, recording the damage in the vertex colours, at most 80 vertices per
// frame for the whole car. One dent runs at a time, and a new one starts only a second (real
// time) after the last.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/RQ_AABB.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace eng {
class Mesh;
class MeshFilter;
class Transform;
}  // namespace eng

class RQ_CarDamageMeshs {
public:
    enum class CarDamageType : int32_t { cdt_Roket = 0, cdt_Mine = 1, cdt_Collision = 2 };

    static constexpr float mul = 0.7f;
    static constexpr int x_count = 2;
    static constexpr int y_count = 2;
    static constexpr int z_count = 6;
    static constexpr int kBudget = 80;  // vertices per frame

    // One deformable mesh: the working copies of its positions and colours.
    struct MeshData {
        std::shared_ptr<eng::Mesh> shaderMesh;  // as delivered with the car: the source of a repair
        std::shared_ptr<eng::Mesh> mesh;        // the deformed mesh
        eng::Ref<eng::MeshFilter> filter;       // draws it (none: the mesh is deformed in place)
        std::vector<eng::Vec3> vertexes;
        std::vector<eng::Color32> colors;
        bool isNeedSubmit = true;

        MeshData(std::shared_ptr<eng::Mesh> shared, eng::MeshFilter* filter);
        // Hands the working copies to the drawn mesh when they changed. A filter's mesh stays the
        // shared one until its copies first differ from it; then the filter gets a mesh of its own.
        void Up();
        // Back to the mesh as delivered.
        void Fix();
    };

    // The vertices of one mesh inside one box.
    struct BoxMeshVertexes {
        MeshData* meshData = nullptr;
        std::vector<int> verts;
        eng::Quat rotInv;     // inverse of the mesh object's rotation relative to the car root
        eng::Vec3 initPos;    // the mesh object's origin in car space
        int curIndex = 0;     // where processing resumes; 0 when idle

        // Runs the deformer's current dent over the remaining vertices within the budget; true
        // when every vertex is done.
        bool Deform(const RQ_CarDamageMeshs& d, int& budget);
        // Saturating byte arithmetic on the integer part of val x 255.
        static void AddValue(uint8_t& to, float val);
        static void MinValue(uint8_t& to, float val);
    };

    struct DamageBox {
        RQ_AABB aabb;
        std::vector<std::unique_ptr<BoxMeshVertexes>> meshs;
        float time = 0;  // real ms of the last dent that reached the box
        BoxMeshVertexes* lastMeshVertexes = nullptr;
    };

    std::vector<DamageBox*> boxes;  // the boxes that hold vertices (all until RemoveNotUsedBoxes)
    std::vector<std::unique_ptr<MeshData>> meshDatas;
    std::vector<BoxMeshVertexes*> needUpdate;  // the running dent's work queue
    float lastTimeDiformation = -1e9f;
    float val = 0;
    eng::Vec3 point_to_dir;
    eng::Vec3 local_pos;
    CarDamageType type = CarDamageType::cdt_Collision;

    RQ_CarDamageMeshs();
    RQ_CarDamageMeshs(const RQ_CarDamageMeshs&) = delete;
    RQ_CarDamageMeshs& operator=(const RQ_CarDamageMeshs&) = delete;

    // The grid box (i, j, k); i and j in 0..3, k in 0..11.
    DamageBox& BoxAt(int i, int j, int k) { return boxesF[size_t((i * 4 + j) * 12 + k)]; }

    // Registers a mesh: shared is the mesh as delivered, filter the component drawing it (may be
    // null: the mesh is then deformed in place), meshTr its object, carTr the car root.
    void Add(std::shared_ptr<eng::Mesh> shared, eng::MeshFilter* filter, const eng::Transform* meshTr,
             const eng::Transform* carTr);
    MeshData* GetOrCreateMeshData(const std::shared_ptr<eng::Mesh>& shared, eng::MeshFilter* filter);
    // Starts a dent at car-space point p of strength v along the into-the-car normal w; returns the
    // dent's outside point, or the zero vector when no dent started.
    eng::Vec3 Diformation(eng::Vec3 p, float v, eng::Vec3 w, CarDamageType t);
    // The per-frame step: works through the queue within the vertex budget.
    void Update();
    void Fix();
    void DestroySelf();
    void RemoveNotUsedBoxes();
    // Takes the mesh drawn or deformed as `mesh` out of every box.
    void NoDifformForEntity(const eng::Mesh* mesh);
    void DrawDebug(const eng::Transform* car) const;

private:
    std::array<DamageBox, 192> boxesF;
};
