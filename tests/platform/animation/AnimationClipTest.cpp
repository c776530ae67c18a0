// Clips: sampling between keys, wrapping, and what bad clip text gives.
#include <gtest/gtest.h>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationTestSupport.h"

using namespace eng;

namespace {

// Without an error list the messages go into a local one and are lost, so a caller that passes
// none has to judge by the returned clip, which is null if the root is wrong.
std::shared_ptr<AnimationClip> Read(const std::string& xml, std::vector<std::string>* errors = nullptr) {
    std::vector<std::string> own;
    return AnimationClip::FromXml(xml, "T", errors ? errors : &own);
}

TEST(AnimationClip, SamplesBetweenKeysByKind) {
    auto c = Read(R"(<clip>
        <rotation bone="LeftUpperArm" keys="0 0 0 0; 1 80 0 0"/>
        <position bone="Hips" keys="0 0 1 0; 2 0 0.5 1"/>
        <active path="Flag" keys="0 1; 0.5 0; 1.5 1"/>
        <alpha path="Title" curve="0 0 1 1; 1 1 1 1"/>
      </clip>)");
    ASSERT_TRUE(c);
    // A target is a pair: a bone's number with an empty path, or -1 with the path of an object.
    const ClipCurve* rot = c->Find({int(HumanBone::LeftUpperArm), ""}, ClipProperty::LocalRotation);
    const ClipCurve* pos = c->Find({int(HumanBone::Hips), ""}, ClipProperty::LocalPosition);
    const ClipCurve* flag = c->Find({-1, "Flag"}, ClipProperty::Active);
    const ClipCurve* alpha = c->Find({-1, "Title"}, ClipProperty::Alpha);
    ASSERT_TRUE(rot && pos && flag && alpha);
    // A quarter of the way from 0 to 80 degrees is 20.
    EXPECT_NEAR(test::PitchOf(rot->SampleRotation(0.25f)), 20, 0.01f);
    EXPECT_NEAR(test::PitchOf(rot->SampleRotation(0.5f)), 40, 0.01f);
    Vec3 p = pos->SampleVector(0.5f);
    // The keys are at 0 and 2, so 0.5 is a quarter of the way: y = 1 - 0.25 * 0.5 = 0.875 and z =
    // 0.25 * 1.
    EXPECT_NEAR(p.y, 0.875f, 1e-5f);
    EXPECT_NEAR(p.z, 0.25f, 1e-5f);
    // Flags hold until the next key.
    EXPECT_TRUE(flag->SampleFlag(0.49f));
    EXPECT_FALSE(flag->SampleFlag(0.5f));
    EXPECT_FALSE(flag->SampleFlag(1.49f));
    EXPECT_TRUE(flag->SampleFlag(1.5f));
    // Hermite with tangent 1 at both ends is the straight line.
    EXPECT_NEAR(alpha->SampleFloat(0.3f), 0.3f, 1e-5f);
    // Outside the keys the ends hold.
    EXPECT_NEAR(test::PitchOf(rot->SampleRotation(3)), 80, 0.01f);
    EXPECT_NEAR(pos->SampleVector(-1).y, 1, 1e-6f);
    // The length is the last key's time when none is given.
    EXPECT_FLOAT_EQ(c->length, 2);
}

TEST(AnimationClip, LoopWrapsAndClampHolds) {
    auto loop = Read(R"(<clip length="2" wrap="Loop"><position path="." keys="0 0 0 0; 2 2 0 0"/></clip>)");
    // No wrap attribute is given here, so this clip also shows that clamping is the default.
    auto clamp = Read(R"(<clip length="2"><position path="." keys="0 0 0 0; 2 2 0 0"/></clip>)");
    ASSERT_TRUE(loop && clamp);
    struct Case {
        float t, loop, clamp;
    } cases[] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {2, 0, 2}, {2.5f, 0.5f, 2}, {7.25f, 1.25f, 2}, {-0.5f, 1.5f, 0}};
    for (const Case& k : cases) {
        EXPECT_NEAR(loop->WrapTime(k.t), k.loop, 1e-5f) << "loop at " << k.t;
        EXPECT_NEAR(clamp->WrapTime(k.t), k.clamp, 1e-5f) << "clamp at " << k.t;
        // The curve's x equals its time, so the sampled value shows directly which moment was
        // used.
        EXPECT_NEAR(loop->curves[0].SampleVector(loop->WrapTime(k.t)).x, k.loop, 1e-5f);
    }
}

TEST(AnimationClip, BadPartsAreReportedByElementAndFieldAndLeftOut) {
    std::vector<std::string> errors;
    // Each faulty part breaks a different rule, and the two sound ones come last, so reading has
    // to continue past every fault to reach them.
    auto c = Read(R"(<clip length="x" wrap="Sideways">
        <rotation bone="LeftWing" keys="0 1 2 3"/>
        <rotation bone="Head" keys="0 1 2; 1 2 3 4"/>
        <position bone="Hips" keys="1 0 0 0; 0 1 1 1"/>
        <position bone="Spine" keys="0 nan 0 0"/>
        <alpha path="T" curve=""/>
        <event time="-1" function="F"/>
        <event time="0.5"/>
        <wobble path="X"/>
        <rotation bone="Chest" keys="0 10 0 0; 1 20 0 0"/>
        <rotation bone="Chest" keys="0 0 0 0"/>
        <event time="0.25" function="Step" int="3"/>
      </clip>)",
                  &errors);
    ASSERT_TRUE(c);
    // Looks for part of a message in the whole list, so neither the order of the messages nor the
    // rest of their wording is fixed here.
    auto has = [&](const std::string& part) {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("<clip> field \"length\""));
    EXPECT_TRUE(has("<clip> field \"wrap\""));
    EXPECT_TRUE(has("<rotation bone=\"LeftWing\"> field \"bone\""));
    // Keys are counted from 1 in messages. The first one, "0 1 2", has only three numbers where a
    // time and three angles are needed.
    EXPECT_TRUE(has("<rotation bone=\"Head\"> field \"keys\": key 1"));
    // The times run 1, then 0; keys have to be in ascending order for sampling to find its
    // neighbours.
    EXPECT_TRUE(has("<position bone=\"Hips\"> field \"keys\": key 2 comes before"));
    EXPECT_TRUE(has("<position bone=\"Spine\"> field \"keys\""));
    EXPECT_TRUE(has("<alpha path=\"T\"> field \"curve\""));
    EXPECT_TRUE(has("<event> field \"time\""));
    EXPECT_TRUE(has("<event> field \"function\""));
    EXPECT_TRUE(has("<wobble path=\"X\">: unknown element"));
    EXPECT_TRUE(has("<rotation bone=\"Chest\">: a second curve"));
    // What was sound is kept: the first Chest curve and the last event.
    ASSERT_EQ(c->curves.size(), 1u);
    // 15 is halfway between 10 and 20. Had the second Chest curve replaced the first, the result
    // would be 0.
    EXPECT_NEAR(test::PitchOf(c->curves[0].SampleRotation(0.5f)), 15, 0.01f);
    ASSERT_EQ(c->events.size(), 1u);
    EXPECT_EQ(std::get<int>(c->events[0].arg), 3);
    // An unknown wrap word is reported and leaves the default in place.
    EXPECT_EQ(c->wrap, ClipWrap::Clamp);
    // A wrong root element gives no clip at all, unlike the faults inside a clip above.
    EXPECT_FALSE(Read("<animation/>"));
}

}  // namespace
