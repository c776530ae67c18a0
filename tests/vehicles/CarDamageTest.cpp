// The damage hub and the body deformer: contact thresholds, rockets and explosions, the dent's
// reach, colours and push, the frame budget, repair, armour, and listeners that leave mid-hit.
#include <gtest/gtest.h>

#include "support/ExpectMath.h"
#include "tests/vehicles/DamageTestSupport.h"
#include "vehicles/RQ_CarBron.h"

using eng::Color32;
using eng::Vec3;
using eng::test::DamageCar;
using eng::test::HitRecorder;
using Type = RQ_CarDamage::CarDamageType;

namespace {

const Vec3 kFront(0, 0, 2.1f);  // car-space hit point on the front
const Vec3 kBack(0, 0, -2.0f);

// Runs frames until the running dent is done.
void Settle(DamageCar& c, int frames = 20) { c.Step(frames); }

const RQ_CarDamageMeshs::MeshData& Data(DamageCar& c, int i = 0) { return *c.hub->damage_meshs->meshDatas[size_t(i)]; }

bool SameColor(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

TEST(CarDamage, ContactStrengthAbove250HurtsByTheExcessAndCapsTheDent) {
    struct Case {
        float speed;      // x 0.2 x 1000 kg = strength
        bool heard;
        float value;      // told to the listeners
        float dentVal;    // strength of the dent
        float frontMove;  // push of the vertex at the hit point
        uint8_t red;      // its red byte after the dent
    };
    // 250 is not enough; 251 is heard but its dent of 0.1 changes nothing; 10000 is capped at 400.
    const Case cases[] = {{1.25f, false, 0, 0, 0, 0},
                          {1.255f, true, 1, 0.1f, 0, 0},
                          {50, true, 9750, 400, 0.1f * (4 - 0.9f), 255}};
    for (const Case& k : cases) {
        DamageCar c;
        c.BodyMesh("Body", eng::test::PointsMesh({kFront, kFront + Vec3(1, 0, 0), kBack}));
        HitRecorder rec;
        c.hub->AddPoint(&rec);
        c.Step(1);
        const Vec3 world = c.root->transform()->position() + kFront;
        c.hub->NewCollision(c.Hit(world, {0, 0, -1}, k.speed));
        Settle(c);
        SCOPED_TRACE(k.speed);
        ASSERT_EQ(rec.damage.size(), k.heard ? 1u : 0u);
        if (!k.heard) {
            EXPECT_TRUE(rec.deform.empty());
            continue;
        }
        EXPECT_NEAR(rec.damage[0].value, k.value, 0.01f);
        EXPECT_EQ(rec.damage[0].type, Type::cdt_Collision);
        eng::test::ExpectVec(rec.damage[0].local, kFront, 1e-4f);
        // The normal points into the car; the dent's outside point lies 1 m in front of the body.
        eng::test::ExpectVec(rec.damage[0].dir, {0, 0, -1}, 1e-5f);
        eng::test::ExpectVec(rec.deform[0].outside, kFront + Vec3(0, 0, 1), 1e-4f);
        EXPECT_NEAR(c.hub->damage_meshs->val, k.dentVal, 1e-3f);
        const auto& d = Data(c);
        EXPECT_NEAR(d.vertexes[0].z, kFront.z - k.frontMove, 1e-4f);
        EXPECT_EQ(d.colors[0].r, k.red);
        // A vertex exactly 1 m away and one at the back are untouched.
        eng::test::ExpectVec(d.vertexes[1], kFront + Vec3(1, 0, 0), 0);
        EXPECT_TRUE(SameColor(d.colors[1], {0, 0, 0, 255}));
        eng::test::ExpectVec(d.vertexes[2], kBack, 0);
    }
}

TEST(CarDamage, RocketsPaintGreenAndASecondWithinASecondOnlyReachesTheListeners) {
    DamageCar c;
    c.BodyMesh("Body", eng::test::PointsMesh({kFront, kFront + Vec3(0, 0.5f, 0)}));
    HitRecorder rec;
    c.hub->AddPoint(&rec);
    c.Step(1);
    const Vec3 world = c.root->transform()->position() + kFront;
    c.hub->Roket(world, {0, 0, 1});  // any direction along the hit: turned to point into the car
    Settle(c);
    ASSERT_EQ(rec.damage.size(), 1u);
    EXPECT_EQ(rec.damage[0].value, 3000);
    eng::test::ExpectVec(rec.damage[0].dir, {0, 0, -1}, 1e-5f);
    const auto& d = Data(c);
    // At 0.5 m: s = 0.5, the push 0.1 x (0.5 x 300 x 0.01 - 0.9) = 0.06 m away from the outside point.
    EXPECT_NEAR((d.vertexes[1] - (kFront + Vec3(0, 0.5f, 0))).Magnitude(), 0.06f, 1e-4f);
    EXPECT_EQ(d.colors[0].g, 255);
    EXPECT_EQ(d.colors[1].g, 127);
    EXPECT_EQ(d.colors[1].r, 0);

    c.Step(30);  // 500 ms later
    const Vec3 before = d.vertexes[0];
    c.hub->Roket(world, {0, 0, 1});
    Settle(c);
    ASSERT_EQ(rec.damage.size(), 2u);
    eng::test::ExpectVec(rec.deform[1].outside, Vec3(), 0);
    eng::test::ExpectVec(d.vertexes[0], before, 0);

    c.Step(40);  // more than a second after the first
    c.hub->Roket(world, {0, 0, 1});
    Settle(c);
    EXPECT_GT((d.vertexes[0] - before).Magnitude(), 0.05f);
}

TEST(CarDamage, ExplosionsDentAtSeventyPercentFromBelowAndTintOutToOneAndAHalfMetres) {
    DamageCar c;
    // Delivered with blue, so that the explosion's loss of blue shows.
    auto mesh = eng::test::PointsMesh({{0, 0.5f, 0}, {1, 0, 0}, {0, 0, 1.6f}});
    for (auto& col : mesh->colors) col = Color32{0, 0, 200, 255};
    c.BodyMesh("Body", mesh);
    HitRecorder rec;
    c.hub->AddPoint(&rec);
    c.Step(1);
    c.hub->Fix();  // the delivered colours back (registration sets every vertex to black)
    const Vec3 origin = c.root->transform()->position();
    c.hub->Mine(origin);
    Settle(c);
    ASSERT_EQ(rec.damage.size(), 1u);
    EXPECT_EQ(rec.damage[0].type, Type::cdt_Mine);
    eng::test::ExpectVec(rec.damage[0].dir, {0, 1, 0}, 1e-6f);
    eng::test::ExpectVec(rec.deform[0].outside, {0, -1, 0}, 1e-6f);
    const auto& d = Data(c);
    // 0.5 m above the centre: pushed up, away from the point 1 m below it, by 0.1 x (1.5 - 0.9).
    eng::test::ExpectVec(d.vertexes[0], {0, 0.56f, 0}, 1e-4f);
    // Exactly 1 m away: not moved, but within 1.5 m it gains green and loses blue.
    eng::test::ExpectVec(d.vertexes[1], {1, 0, 0}, 0);
    EXPECT_NEAR(d.colors[1].g, 85, 1);  // (1 - 1 / 1.5) x 255
    EXPECT_EQ(d.colors[1].b, 200 - d.colors[1].g);
    EXPECT_EQ(d.colors[1].a, 255);
    // 1.6 m away: untouched.
    EXPECT_TRUE(SameColor(d.colors[2], {0, 0, 200, 255}));

    // Off-centre, the dent is pulled 30 % toward the car's origin.
    c.Step(70);
    c.hub->Mine(origin + Vec3(0, 0, 2));
    ASSERT_EQ(rec.damage.size(), 2u);
    eng::test::ExpectVec(rec.damage[1].local, {0, 0, 1.4f}, 1e-5f);
    eng::test::ExpectVec(rec.damage[1].pos, origin + Vec3(0, 0, 1.4f), 1e-5f);
}

TEST(CarDamage, AFrameWorksEightyVerticesAndUploadsOnlyWhenTheDentIsDone) {
    DamageCar c;
    std::vector<Vec3> pts;
    for (int i = 0; i < 100; ++i) pts.push_back(kFront + Vec3(0.002f * float(i % 10), 0.002f * float(i / 10), 0));
    eng::MeshFilter* f = c.BodyMesh("Body", eng::test::PointsMesh(pts));
    const auto shared = f->sharedMesh();
    c.Step(1);
    c.hub->NewCollision(c.Hit(c.root->transform()->position() + kFront, {0, 0, -1}, 20));
    auto& dm = *c.hub->damage_meshs;
    ASSERT_EQ(dm.needUpdate.size(), 1u);
    RQ_CarDamageMeshs::BoxMeshVertexes* group = dm.needUpdate[0];
    c.Step(1);
    EXPECT_EQ(group->curIndex, 80);
    ASSERT_EQ(dm.needUpdate.size(), 1u);
    // The drawn mesh still is the car's shared one: nothing was uploaded yet.
    EXPECT_EQ(f->sharedMesh(), shared);
    c.Step(1);
    EXPECT_TRUE(dm.needUpdate.empty());
    EXPECT_EQ(group->curIndex, 0);
    // Every vertex was pushed exactly once: 0.1 x ((1 - d) x 3750 x 0.001 - 0.9).
    for (size_t i = 0; i < pts.size(); ++i) {
        const float d = (pts[i] - kFront).Magnitude();
        EXPECT_NEAR((Data(c).vertexes[i] - pts[i]).Magnitude(), 0.1f * ((1 - d) * 3.75f - 0.9f), 1e-4f) << i;
    }
    // The dented mesh is the filter's own now; the car's shared mesh is as delivered.
    ASSERT_NE(f->sharedMesh(), shared);
    EXPECT_EQ(f->sharedMesh()->vertices, Data(c).vertexes);
    EXPECT_EQ(shared->vertices, pts);
}

TEST(CarDamage, RepairRestoresTheDeliveredMeshAndAMeshWithoutColoursDentsDeeperAfterIt) {
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        DamageCar c;
        const Vec3 v(0, 0.5f, 2.1f);
        eng::MeshFilter* f = c.BodyMesh("Body", eng::test::PointsMesh({v, kBack}, stored));
        c.Step(1);
        const Vec3 world = c.root->transform()->position() + kFront;
        c.hub->Roket(world, {0, 0, -1});
        Settle(c);
        EXPECT_NEAR((Data(c).vertexes[0] - v).Magnitude(), 0.06f, 1e-4f);
        c.car->FixIt();
        eng::test::ExpectVec(f->sharedMesh()->vertices[0], v, 0);
        const Color32 repaired = f->sharedMesh()->colors[0];
        // Stored colours bring back the registration state; without them the alpha is 0 and
        // the next dent is not softened by it: 0.1 x 1.5 instead of 0.1 x (1.5 - 0.9).
        EXPECT_TRUE(SameColor(repaired, stored ? Color32{0, 0, 0, 255} : Color32{0, 0, 0, 0}));
        c.Step(70);
        c.hub->Roket(world, {0, 0, -1});
        Settle(c);
        EXPECT_NEAR((Data(c).vertexes[0] - v).Magnitude(), stored ? 0.06f : 0.15f, 1e-4f);
    }
}

TEST(CarDamage, TheGridKeepsFarVerticesInItsEdgeBoxesAndFollowsATurnedMesh) {
    DamageCar c;
    // 4.6 m ahead, past the grid's 4.2 m: kept in the front edge box.
    c.BodyMesh("Nose", eng::test::PointsMesh({{0, 0, 4.6f}}));
    // A mesh object 1 m ahead, turned a quarter to the right: its (1, 0, 0) lies at the car's origin.
    c.BodyMesh("Turned", eng::test::PointsMesh({{1, 0, 0}}), {0, 0, 1}, eng::Quat::Euler(0, 90, 0));
    c.Step(1);
    auto& dm = *c.hub->damage_meshs;
    EXPECT_EQ(dm.BoxAt(2, 2, 11).meshs.size(), 1u);
    EXPECT_EQ(dm.boxes.size(), 2u);  // the empty boxes are gone
    const Vec3 origin = c.root->transform()->position();
    // A dent at 2 m does not reach the edge box; one at 4.1 m reaches and moves the far vertex.
    c.hub->Roket(origin + Vec3(0, 0, 2), {0, 0, -1});
    Settle(c);
    eng::test::ExpectVec(Data(c, 0).vertexes[0], {0, 0, 4.6f}, 0);
    c.Step(70);
    c.hub->Roket(origin + Vec3(0, 0, 4.1f), {0, 0, -1});
    Settle(c);
    eng::test::ExpectVec(Data(c, 0).vertexes[0], {0, 0, 4.54f}, 1e-4f);

    // The turned mesh: a hit 0.3 m ahead of the car's origin pushes its vertex backward in car
    // space, which is +x in the mesh's own axes.
    c.Step(70);
    c.hub->Roket(origin + Vec3(0, 0, 0.3f), {0, 0, -1});
    Settle(c);
    const Vec3 moved = Data(c, 1).vertexes[0];
    EXPECT_GT(moved.x, 1.0f);
    EXPECT_NEAR(moved.y, 0, 1e-5f);
}

TEST(CarDamage, ArmourStopsEveryHitAndDisabledContactsStillLetRocketsThrough) {
    DamageCar c;
    c.BodyMesh("Body", eng::test::PointsMesh({kFront}));
    HitRecorder rec;
    c.hub->AddPoint(&rec);
    auto* bron = c.Child("Bron")->AddComponent<RQ_CarBron>();
    c.car->bron = bron;
    c.Step(1);
    const Vec3 world = c.root->transform()->position() + kFront;
    bron->time_create = 1;
    c.hub->NewCollision(c.Hit(world, {0, 0, -1}, 20));
    c.hub->Roket(world, {0, 0, -1});
    c.hub->Mine(world);
    EXPECT_TRUE(rec.damage.empty());
    EXPECT_TRUE(c.hub->damage_meshs->needUpdate.empty());
    bron->time_create = 0;
    c.hub->SetEnable(false);
    c.hub->NewCollision(c.Hit(world, {0, 0, -1}, 20));
    EXPECT_TRUE(rec.damage.empty());
    c.hub->Roket(world, {0, 0, -1});
    EXPECT_EQ(rec.damage.size(), 1u);
}

TEST(CarDamage, AListenerThatLeavesDuringAHitDoesNotStopTheOthers) {
    DamageCar c;
    c.Step(1);
    struct Leaver : HitRecorder {
        RQ_CarDamage* hub = nullptr;
        IPoint* alsoRemove = nullptr;
        void Damage(Vec3 p, Vec3 l, Vec3 d, float v, Type t) override {
            HitRecorder::Damage(p, l, d, v, t);
            hub->RemovePoint(this);
            if (alsoRemove) hub->RemovePoint(alsoRemove);
        }
    };
    Leaver a;
    HitRecorder b, gone;
    a.hub = c.hub;
    a.alsoRemove = &gone;
    c.hub->AddPoint(&a);
    c.hub->AddPoint(&b);
    c.hub->AddPoint(&gone);
    c.hub->Roket(c.root->transform()->position() + kFront, {0, 0, -1});
    EXPECT_EQ(a.damage.size(), 1u);
    EXPECT_EQ(b.damage.size(), 1u);
    EXPECT_EQ(b.deform.size(), 1u);
    EXPECT_TRUE(gone.damage.empty());  // taken out before its turn
    EXPECT_EQ(c.hub->points.size(), 1u);
}

TEST(CarDamage, ANodeIsPushedByDentsNearItOnlyUntilItsDamageAddsUp) {
    DamageCar c;
    eng::SceneObject* mirror = c.Child("Mirror", {0, 0.5f, 2.1f});
    RQ_CarDamage::Node node(c.car, mirror->transform());
    ASSERT_EQ(c.hub->points.size(), 1u);
    c.Step(1);
    // Value 100 at 0.5 m: b = 0.5, pushed 0.05 m away from the outside point.
    node.Deform(kFront, 100, kFront + Vec3(0, 0, 1), {0, 0, -1});
    EXPECT_FLOAT_EQ(node.val_color, 0.5f);
    const Vec3 once = mirror->transform()->localPosition();
    EXPECT_NEAR((once - Vec3(0, 0.5f, 2.1f)).Magnitude(), 0.05f, 1e-5f);
    // The same again: the damage gathered so far takes 0.9 x 0.5 off the push.
    const float b = 1 - (once - kFront).Magnitude();
    node.Deform(kFront, 100, kFront + Vec3(0, 0, 1), {0, 0, -1});
    EXPECT_NEAR(node.val_color, 0.5f + b, 1e-5f);
    EXPECT_NEAR((mirror->transform()->localPosition() - once).Magnitude(), 0.1f * (b - 0.45f), 1e-5f);
}
