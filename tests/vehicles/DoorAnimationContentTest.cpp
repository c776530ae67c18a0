// The door animations of the content: a car door's pivot swings out and back while its events
// open, close and release it; the garage door rolls up while someone is at it and down after.
#include <gtest/gtest.h>

#include "characters/RQ_AnimDisableParametr.h"
#include "platform/animation/Animator.h"
#include "support/AnimatedContent.h"

using namespace eng;

namespace {

// Takes the door events as the door components will (named calls), with the frame they came in.
struct DoorEvents : Component {
    std::vector<std::pair<std::string, int>> heard;
    int frame = 0;
    void OnCreate() override {
        for (const char* n : {"OpenDoor", "CloseDoor", "CanDisable", "DoorStartOpen", "DoorFullOppened", "DoorStartClose",
                              "DoorFullClosed"})
            Calls().Add(n, [this, n] { heard.push_back({n, frame}); });
    }
    void OnUpdate() override { ++frame; }
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (auto& h : heard) v.push_back(h.first);
        return v;
    }
};

// A clone of the template with the receiver of its events.
SceneObject* Make(test::AnimatedContent& c, const char* name) {
    SceneObject* o = c.Clone(name);
    o->AddComponent<DoorEvents>();
    return o;
}

TEST(DoorAnimationContent, ACarDoorSwingsOutAndShutForGettingInAndOut) {
    test::AnimatedContent dw;
    for (const char* param : {"isEnter", "isExit"}) {
        SCOPED_TRACE(param);
        SceneObject* o = Make(dw, "CarDoorAnim");
        Animator* a = o->GetComponent<Animator>();
        Transform* door = o->transform()->Find("Door");
        ASSERT_TRUE(door);
        DoorEvents* ev = o->GetComponent<DoorEvents>();
        dw.Seconds(0.2f);
        EXPECT_TRUE(ev->heard.empty()) << "nothing until asked";
        a->SetBool(param, true);
        dw.Seconds(0.6f);
        EXPECT_GT(door->localEulerAngles().y, 60) << "open";
        EXPECT_FALSE(a->GetBool(param)) << "the request is taken";
        dw.Seconds(1.2f);
        EXPECT_NEAR(Quat::Angle(door->localRotation(), Quat::Identity()), 0, 0.5f) << "shut again";
        EXPECT_EQ(ev->Names(), (std::vector<std::string>{"OpenDoor", "CloseDoor", "CanDisable"}));
        dw.Seconds(2);
        EXPECT_EQ(ev->heard.size(), 3u) << "once each";
    }
}

TEST(DoorAnimationContent, TheGarageDoorRollsUpWhileSomeoneIsThereAndDownAfter) {
    test::AnimatedContent dw;
    SceneObject* o = Make(dw, "GarageDoor");
    Animator* a = o->GetComponent<Animator>();
    Transform* door = o->transform()->Find("Door");
    DoorEvents* ev = o->GetComponent<DoorEvents>();
    float shut = door->localPosition().y;
    a->SetBool("open", true);
    a->SetBool("close", false);
    dw.Seconds(2.5f);
    EXPECT_GT(door->localPosition().y, shut + 2) << "up in the lintel";
    EXPECT_EQ(a->CurrentStateName(), "Open");
    a->SetBool("open", false);
    a->SetBool("close", true);
    dw.Seconds(2.5f);
    EXPECT_NEAR(door->localPosition().y, shut, 0.01f);
    EXPECT_EQ(ev->Names(), (std::vector<std::string>{"DoorStartOpen", "DoorFullOppened", "DoorStartClose", "DoorFullClosed"}));
}

}  // namespace
