// Car doors: the pooled door animation turns the saloon's front left door about its hinge, shuts
// it and goes back to the pool; a door that fell off does not open; a car that goes while its
// door swings leaves the animation without a door to put back.
#include <gtest/gtest.h>

#include "frame/RQ_CachObj.h"
#include "platform/core/App.h"
#include "platform/core/Layers.h"
#include "support/AnimatedContent.h"
#include "support/ExpectMath.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarDetail.h"
#include "vehicles/RQ_CarDoor.h"
#include "vehicles/RQ_CarDoorAnim.h"

using eng::Vec3;

namespace {

struct DoorCar {
    eng::test::AnimatedContent c;
    eng::SceneObject* car = nullptr;
    eng::Transform* door = nullptr;
    RQ_CarDoor* carDoor = nullptr;
    RQ_CarDetail* part = nullptr;

    DoorCar() {
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        eng::LogCapture quiet;
        car = c.tw.world().Clone(eng::Content::Template(c.tw.world(), "Saloon"), Vec3(3, 0.4f, 5),
                                 eng::Quat::Euler(0, 30, 0));
        door = car->transform()->Find("Door FL");
        carDoor = door->object()->GetComponent<RQ_CarDoor>();
        part = door->object()->GetComponent<RQ_CarDetail>();
        c.Seconds(0.1f);
    }
    RQ_CarDoorAnim* Playing() const {
        for (const auto& it : RQ_CachObj::me()->items)
            if (it->isUsed && it->obj->GetComponent<RQ_CarDoorAnim>()) return it->obj->GetComponent<RQ_CarDoorAnim>();
        return nullptr;
    }
};

}  // namespace

TEST(CarDoor, TheDoorSwingsOutAboutItsHingeShutsAndTheAnimationGoesBackToThePool) {
    DoorCar d;
    ASSERT_TRUE(d.carDoor && d.part);
    EXPECT_EQ(d.carDoor->object()->transform()->parent(), d.car->transform());
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        d.carDoor->StartOpen(time == 0);
        RQ_CarDoorAnim* a = d.Playing();
        ASSERT_NE(a, nullptr);
        d.c.Seconds(0.6f);
        // Open: turned by tens of degrees, the hinge where it was.
        const eng::Quat q = d.door->localRotation();
        EXPECT_GT(eng::Quat::Angle(q, eng::Quat()), 50);
        const Vec3 hinge = d.part->first.pos;
        eng::test::ExpectVec(d.door->localPosition() + q * hinge, hinge, 1e-3f);
        // The open door's back edge swings out, to the car's left.
        EXPECT_LT((d.door->localPosition() + q * Vec3(-0.9f, 0.5f, 0)).x, -1.2f);
        EXPECT_NEAR(Vec3::Distance(a->transform()->position(), d.car->transform()->position()), 0, 1e-4f);
        d.c.Seconds(1.2f);
        eng::test::ExpectQuat(d.door->localRotation(), eng::Quat(), 1e-5f);
        eng::test::ExpectVec(d.door->localPosition(), {}, 1e-5f);
        EXPECT_EQ(d.Playing(), nullptr);
        EXPECT_FALSE(a->object()->activeSelf());
    }
    // Both times the same pooled copy.
    int copies = 0;
    for (const auto& it : RQ_CachObj::me()->items) copies += it->obj->GetComponent<RQ_CarDoorAnim>() != nullptr;
    EXPECT_EQ(copies, 1);
}

TEST(CarDoor, AFallenDoorDoesNotOpenAndACarThatGoesLeavesNoDoorToPutBack) {
    DoorCar d;
    d.part->ForceDetachFirst();
    d.part->ForceDetachSecond();
    d.carDoor->StartOpen(true);
    EXPECT_EQ(d.Playing(), nullptr);
    d.car->GetComponentInChildren<RQ_CarControl>()->FixIt();

    d.carDoor->StartOpen(false);
    RQ_CarDoorAnim* a = d.Playing();
    ASSERT_NE(a, nullptr);
    d.c.Seconds(0.3f);
    d.c.tw.world().Destroy(d.car);
    d.c.Seconds(0.1f);
    EXPECT_FALSE(a->initCar);  // it stops following
    d.c.Seconds(1.2f);
    EXPECT_EQ(d.Playing(), nullptr);  // and still ends
}
