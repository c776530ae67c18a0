// The first-person view of a person: look limits, the seated view, the switch blend, braking and
// the ragdoll.
#include <gtest/gtest.h>

#include <cmath>

#include "characters/OnFootSupport.h"
#include "characters/RQ_PlayerHead.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/render/Camera.h"
#include "players/RQ_Cam.h"
#include "players/RQ_CamFirstPerson.h"

namespace eng::test {

namespace {

// A player's input with a camera rig and a view camera, as a pane has them.
struct FirstPersonRig {
    explicit FirstPersonRig(OnFootWorld& w, RQ_Control* drive) {
        SceneObject* io = w.world().CreateObject("UserInput [1]");
        in = io->AddComponent<RQ_InputControl>();
        in->type = RQ_InputControl::Type::Ai;
        SceneObject* holder = w.world().CreateObject("Camera Tr", io->transform());
        rig = holder->AddComponent<RQ_Cam>();
        in->cam = rig;
        in->viewCamera = w.world().CreateObject("Camera", holder->transform())->AddComponent<Camera>();
        fp = rig->FirstPerson.get();
        in->SetCurrent(drive);
        rig->SelectSlotByType(RQ_Cam::Type::Cam_FirstPerson);
    }
    Transform* holder() const { return rig->transform(); }
    RQ_InputControl* in = nullptr;
    RQ_Cam* rig = nullptr;
    RQ_CamFirstPerson* fp = nullptr;
};

float Yaw(Quat q) {
    Vec3 f = q * Vec3::Forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
}

}  // namespace

TEST(RQ_CamFirstPerson, OnFootTheBodyTurnsWithTheLookAndThePitchStopsAt70) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    FirstPersonRig r(w, p);
    ASSERT_TRUE(r.rig->isFirstPerson());
    w.tw.Step(2);
    r.fp->turn(0, 1000, false);
    EXPECT_EQ(r.fp->pitch, 70);
    r.fp->turn(0, -2000, false);
    EXPECT_EQ(r.fp->pitch, -70);
    // 150 degrees of yaw: no limit on foot, the body turns the same.
    r.fp->turn(1000, 0, false);
    EXPECT_NEAR(r.fp->yaw, 150, 1e-3f);
    EXPECT_NEAR(Yaw(p->transform()->rotation()), 150, 0.1f);
    EXPECT_NEAR(p->cur_dir.x, std::sin(150 * kDeg2Rad), 1e-3f);
    w.tw.Step(1);
    // The view sits at the head, turned with the body, the head hidden.
    Transform* head = p->animator->GetBoneTransform(HumanBone::Head);
    EXPECT_LT(Vec3::Distance(r.holder()->position(), head->position()), 0.02f);
    EXPECT_NEAR(Yaw(r.holder()->rotation()), 150, 0.5f);
    EXPECT_FALSE(p->object()->GetComponent<RQ_PlayerHead>()->isHeadVisible);
    EXPECT_NEAR(Yaw(r.rig->GetCamDir()), 150, 0.1f);
    r.rig->SelectSlotByType(RQ_Cam::Type::Cam_BackLow);
    EXPECT_TRUE(p->object()->GetComponent<RQ_PlayerHead>()->isHeadVisible);
}

TEST(RQ_CamFirstPerson, SeatedTheYawStopsAt120AndLeavingKeepsTheHeading) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({4, 0, 0}, 40);
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    FirstPersonRig r(w, p);
    w.tw.Step(2);
    p->SetParentControl(car);
    r.rig->SelectSlotByType(RQ_Cam::Type::Cam_FirstPerson);
    w.tw.Step(1);
    ASSERT_TRUE(r.fp->isInside);
    // Getting in starts the 600 ms turn from the on-foot view.
    EXPECT_GT(r.fp->timeSwith, 0);
    EXPECT_EQ(r.fp->yaw, 0);
    w.tw.Step(40);
    EXPECT_EQ(r.fp->timeSwith, 0);
    r.fp->turn(1000, 0, false);
    EXPECT_EQ(r.fp->yaw, 120);
    r.fp->turn(-200, 0, false);
    EXPECT_NEAR(r.fp->yaw, 90, 1e-3f);
    w.tw.Step(1);
    const float seatedHeading = Yaw(r.holder()->rotation());
    EXPECT_NEAR(std::remainder(seatedHeading - 40 - 90, 360.0f), 0, 3);
    // Out of the car the view keeps its heading in the world.
    p->SetParentControl(nullptr);
    w.tw.Step(1);
    EXPECT_FALSE(r.fp->isInside);
    EXPECT_NEAR(std::remainder(Yaw(r.fp->cam_rot) - seatedHeading, 360.0f), 0, 3);
}

TEST(RQ_CamFirstPerson, BrakingTiltsTheSeatedViewAndItRecovers) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({4, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    p->SetParentControl(car);
    FirstPersonRig r(w, car);
    car->body_angularW = Vec3::Zero();
    car->body_linear = Vec3(0, 0, 20);
    r.fp->Apply(car->body_pos, car->body_rot, car, false);
    r.fp->velocity = Vec3::Zero();  // cruising at 20 m/s
    r.fp->timeSwith = 0;
    car->body_linear = Vec3(0, 0, 5);  // a hard brake in one step
    r.fp->Apply(car->body_pos, car->body_rot, car, false);
    EXPECT_NEAR(r.fp->curOffset.z, 1, 1e-5f);  // 1.38, held at 1
    r.fp->PlaceCamera();
    Transform* head = p->animator->GetBoneTransform(HumanBone::Head);
    const Quat local = Quat::Inverse(head->rotation()) * r.holder()->rotation();
    EXPECT_NEAR(local.EulerAngles().x, 30, 0.5f);  // 30 degrees down
    float last = r.fp->curOffset.z;
    for (int i = 0; i < 30; ++i) {
        r.fp->Apply(car->body_pos, car->body_rot, car, false);
        EXPECT_LE(r.fp->curOffset.z, last);
        last = r.fp->curOffset.z;
    }
    EXPECT_NEAR(last, 1.38f * std::pow(0.92f, 31), 0.02f);
}

TEST(RQ_CamFirstPerson, LimpTheViewIsTheHeadsAndLookInputIsIgnored) {
    OnFootWorld w;
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    FirstPersonRig r(w, p);
    w.tw.Step(2);
    p->ragdoll->velocity_when_ragdolled = {2, 1, 0};
    p->ragdoll->Ragdoled();
    w.tw.Step(10);
    r.fp->turn(300, 300, false);
    EXPECT_EQ(r.fp->pitch, 0);
    EXPECT_TRUE(r.fp->wasRagdolled);
    Transform* head = p->animator->GetBoneTransform(HumanBone::Head);
    ASSERT_GT(r.fp->timeSwith, 0);  // the view turns to the head's over 600 ms
    w.tw.Step(40);
    EXPECT_GT(std::fabs(Quat::Dot(r.holder()->rotation(), head->rotation())), 0.999f);
    EXPECT_LT(Vec3::Distance(r.holder()->position(), head->position()), 0.05f);
}

}  // namespace eng::test
