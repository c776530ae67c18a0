/*
 * Builds a person as a world template and hands out clones of it. Spawn asks Template for the
 * named template, which is built on the first call in a world and found again afterwards. Template
 * turns the bone table into a tree of objects with kinematic bodies, boxes and joints, then adds
 * the player control and finishes the build. Controller parses the clips and the state machine
 * once per process, and every template built here shares the result. Bone names tie the table to
 * the clips, and clip names tie the clips to the state machine, so a rename has to be made on both
 * sides.
 */
#pragma once
// A small person for tests: a 75 kg body with a 1.8 m capsule on the layer "Player", eleven box
// bones named by their humanoid roles, each with a body and a cone-twist joint to its parent, and
// a state machine with the parameters, states and state behaviours people use, over short
// procedural clips. Build the template once per world and clone people from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/RQ_PlayerControl.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/Skeleton.h"
#include "platform/core/Assets.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"

namespace eng::test {

class PersonRig {
public:
    // One row of the table that Template reads. The name becomes the object's name and is also
    // what the clips' bone attributes refer to; an empty parent puts the bone directly under the
    // root.
    struct Bone {
        const char* name;
        const char* parent;
        Vec3 pos;     // local position under the parent
        Vec3 center;  // box centre in the bone's axes
        Vec3 size;
        float mass;
    };
    // Parents must stand before their children, because Template looks a parent up among the bones
    // already made. Positions add up along the chain: the left foot's origin is 0.95 - 0.06 - 0.42
    // - 0.42 = 0.05 m above the root, and its box, centred 0.02 lower and 0.06 high, ends at 0.
    // The head box ends at 0.95 + 0.12 + 0.18 + 0.32 + 0.1 + 0.12 = 1.79, just under the 1.8 m
    // capsule. Keep both sums in mind when changing an offset.
    static const std::vector<Bone>& Bones() {
        static const std::vector<Bone> b = {
            {"Hips", "", {0, 0.95f, 0}, {0, 0, 0}, {0.32f, 0.2f, 0.2f}, 10},
            {"Spine", "Hips", {0, 0.12f, 0}, {0, 0.08f, 0}, {0.3f, 0.16f, 0.18f}, 8},
            {"Chest", "Spine", {0, 0.18f, 0}, {0, 0.12f, 0}, {0.36f, 0.24f, 0.2f}, 10},
            {"Head", "Chest", {0, 0.32f, 0}, {0, 0.1f, 0}, {0.2f, 0.24f, 0.22f}, 5},
            {"LeftUpperArm", "Chest", {-0.22f, 0.2f, 0}, {0, -0.14f, 0}, {0.09f, 0.28f, 0.09f}, 2},
            {"LeftLowerArm", "LeftUpperArm", {0, -0.3f, 0}, {0, -0.13f, 0}, {0.08f, 0.26f, 0.08f}, 1.5f},
            {"RightUpperArm", "Chest", {0.22f, 0.2f, 0}, {0, -0.14f, 0}, {0.09f, 0.28f, 0.09f}, 2},
            {"RightLowerArm", "RightUpperArm", {0, -0.3f, 0}, {0, -0.13f, 0}, {0.08f, 0.26f, 0.08f}, 1.5f},
            {"LeftUpperLeg", "Hips", {-0.1f, -0.06f, 0}, {0, -0.2f, 0}, {0.14f, 0.4f, 0.14f}, 7},
            {"LeftLowerLeg", "LeftUpperLeg", {0, -0.42f, 0}, {0, -0.2f, 0}, {0.11f, 0.4f, 0.11f}, 4},
            {"LeftFoot", "LeftLowerLeg", {0, -0.42f, 0}, {0, -0.02f, 0.06f}, {0.1f, 0.06f, 0.22f}, 1},
            {"RightUpperLeg", "Hips", {0.1f, -0.06f, 0}, {0, -0.2f, 0}, {0.14f, 0.4f, 0.14f}, 7},
            {"RightLowerLeg", "RightUpperLeg", {0, -0.42f, 0}, {0, -0.2f, 0}, {0.11f, 0.4f, 0.11f}, 4},
            {"RightFoot", "RightLowerLeg", {0, -0.42f, 0}, {0, -0.02f, 0.06f}, {0.1f, 0.06f, 0.22f}, 1},
        };
        return b;
    }

    // The person template (named name) in w; people are clones of it.
    static SceneObject* Template(World& w, const std::string& name = "Person") {
        // The name is the only key: a template already in the world under this name is returned as
        // it is, whoever made it.
        if (SceneObject* t = w.FindTemplate(name)) return t;
        SceneObject* root = w.CreateTemplate(name);
        const int player = Layers::NameToLayer("Player");
        // A negative index means there is no such layer to set, so the root then keeps the layer
        // it was created with.
        if (player >= 0) root->SetLayer(player);
        Body* body = root->AddComponent<Body>();
        body->SetMass(75);
        body->SetNeverSleep(true);
        // The capsule stays upright on contact instead of tipping over; turning the person has to
        // come from code.
        body->SetConstraints(Body::kFreezeRotation);
        CapsuleCollider* cap = root->AddComponent<CapsuleCollider>();
        cap->SetRadius(0.3f);
        cap->SetHeight(1.8f);
        // Half the height, so the capsule's bottom is at the root's origin and a spawn position is
        // where the feet stand.
        cap->SetCenter({0, 0.9f, 0});
        root->AddComponent<Skeleton>();
        Animator* anim = root->AddComponent<Animator>();
        // Tests often run without a picture, so the animation must not depend on the person being
        // seen.
        anim->cullingMode = AnimatorCullingMode::AlwaysAnimate;
        anim->SetController(Controller());
        std::vector<std::pair<std::string, SceneObject*>> made;
        // A linear search is enough for so few bones. The empty parent of Hips matches no bone and
        // so gives the root; a misspelt or later parent name would end there too, without an
        // error.
        auto find = [&](const std::string& n) -> SceneObject* {
            for (auto& [k, o] : made)
                if (k == n) return o;
            return root;
        };
        for (const Bone& b : Bones()) {
            SceneObject* parent = find(b.parent);
            SceneObject* o = w.NewObject(b.name, parent->transform(), true);
            o->transform()->SetLocalPosition(b.pos);
            Body* bb = o->AddComponent<Body>();
            bb->SetMass(b.mass);
            // Kinematic bodies follow their transforms and not forces, so the clips can pose the
            // bones until other code makes the bodies dynamic.
            bb->SetKinematic(true);
            BoxCollider* box = o->AddComponent<BoxCollider>();
            box->SetCenter(b.center);
            box->SetSize(b.size);
            // Hips is the top of the joint tree and gets no joint, so the bones are not tied to
            // the root's upright body. Every other parent is a bone made earlier in this loop, so
            // its Body already exists when the joint connects to it.
            if (parent != root) {
                ConeTwistJoint* j = o->AddComponent<ConeTwistJoint>();
                j->SetConnectedBody(parent->GetComponent<Body>());
                j->SetAxis({0, 1, 0});
                j->SetLimits(40, 40, 20);
            }
            made.emplace_back(b.name, o);
        }
        // Added when the animator and the whole bone tree are in place, and still before
        // FinishBuild ends the construction.
        root->AddComponent<RQ_PlayerControl>();
        w.FinishBuild(root);
        return root;
    }

    // A person cloned at pos facing yaw degrees.
    static RQ_PlayerControl* Spawn(World& w, Vec3 pos, float yaw = 0, const std::string& name = "Person") {
        // The first spawn of a name in a world also pays for building the template; later ones
        // only clone it.
        SceneObject* o = w.Clone(Template(w, name), pos, Quat::Euler(0, yaw, 0));
        return o->GetComponent<RQ_PlayerControl>();
    }

    // The static pointer is set only at the end, so a null result is not kept and the next call
    // tries again. Parse errors are reported as failures of whichever test gets here first; later
    // tests reuse the controller without seeing them.
    static std::shared_ptr<AnimatorController> Controller() {
        static std::shared_ptr<AnimatorController> c;
        if (c) return c;
        std::vector<std::shared_ptr<AnimationClip>> clips;
        // Joins attributes and body into one clip element. The result is stored even if it is
        // null, which is why the lookup below tests the pointer before reading the name.
        auto clip = [&](const char* name, const std::string& body, const char* attrs) {
            std::vector<std::string> errors;
            auto cl = AnimationClip::FromXml(std::string("<clip ") + attrs + ">" + body + "</clip>", name, &errors);
            for (auto& e : errors) ADD_FAILURE() << name << ": " << e;
            clips.push_back(cl);
        };
        // Each key is a time followed by three values. In the looping clips that move, the last
        // key repeats the first, so the pose does not jump at the wrap.
        clip("PIdle", R"(<rotation bone="Spine" keys="0 0 0 0; 1 2 0 0; 2 0 0 0"/>)", R"(length="2" wrap="Loop")");
        // The legs swing in opposite phase, and each arm swings against the leg on its own side:
        // at 0 the left leg is at -25 and the left arm at 15.
        clip("PWalk",
             R"(<rotation bone="LeftUpperLeg" keys="0 -25 0 0; 0.5 25 0 0; 1 -25 0 0"/>
                <rotation bone="RightUpperLeg" keys="0 25 0 0; 0.5 -25 0 0; 1 25 0 0"/>
                <rotation bone="LeftUpperArm" keys="0 15 0 0; 0.5 -15 0 0; 1 15 0 0"/>
                <rotation bone="RightUpperArm" keys="0 -15 0 0; 0.5 15 0 0; 1 -15 0 0"/>)",
             R"(length="1" wrap="Loop")");
        clip("PRun",
             R"(<rotation bone="LeftUpperLeg" keys="0 -40 0 0; 0.3 40 0 0; 0.6 -40 0 0"/>
                <rotation bone="RightUpperLeg" keys="0 40 0 0; 0.3 -40 0 0; 0.6 40 0 0"/>
                <rotation bone="LeftLowerLeg" keys="0 30 0 0; 0.15 0 0 0; 0.3 30 0 0; 0.45 0 0 0; 0.6 30 0 0"/>
                <rotation bone="RightLowerLeg" keys="0 30 0 0; 0.15 0 0 0; 0.3 30 0 0; 0.45 0 0 0; 0.6 30 0 0"/>)",
             R"(length="0.6" wrap="Loop")");
        // No wrap attribute, unlike the looping clips: the Jump state is left through its exitTime
        // transition.
        clip("PJump",
             R"(<rotation bone="LeftUpperLeg" keys="0 0 0 0; 0.2 -50 0 0; 0.6 -50 0 0; 0.8 0 0 0"/>
                <rotation bone="RightUpperLeg" keys="0 0 0 0; 0.2 -50 0 0; 0.6 -50 0 0; 0.8 0 0 0"/>
                <rotation bone="LeftLowerLeg" keys="0 0 0 0; 0.2 90 0 0; 0.6 90 0 0; 0.8 0 0 0"/>
                <rotation bone="RightLowerLeg" keys="0 0 0 0; 0.2 90 0 0; 0.6 90 0 0; 0.8 0 0 0"/>)",
             R"(length="0.8")");
        clip("PFall", R"(<rotation bone="LeftUpperArm" keys="0 0 0 -120; 1 0 0 -110"/>
                         <rotation bone="RightUpperArm" keys="0 0 0 120; 1 0 0 110"/>)",
             R"(length="1" wrap="Loop")");
        clip("PCarEnter", R"(<rotation bone="Spine" keys="0 0 0 0; 1 10 0 0"/>)", R"(length="1")");
        clip("PSit", R"(<rotation bone="LeftUpperLeg" keys="0 -90 0 0; 1 -90 0 0"/>
                        <rotation bone="RightUpperLeg" keys="0 -90 0 0; 1 -90 0 0"/>)",
             R"(length="1" wrap="Loop")");
        clip("PCarExit", R"(<rotation bone="Spine" keys="0 10 0 0; 1 0 0 0"/>)", R"(length="1")");
        clip("PWindow", R"(<rotation bone="Spine" keys="0 0 0 0; 1 -30 0 0"/>)", R"(length="0.5")");
        // Lifts the hips from 0.25 to 0.95, the rest height in Bones, so the return to Move starts
        // from the normal standing height.
        clip("PStandUp", R"(<position bone="Hips" keys="0 0 0.25 0; 1 0 0.95 0"/>)", R"(length="1")");
        std::vector<std::string> errors;
        // Resolves the clip names in the state machine against the list above. An unknown name
        // sets the error text and gives a null pointer, typed explicitly so that both returns
        // agree. The callback refers to the local list, so it is usable only until this function
        // returns.
        c = AnimatorController::FromXml(kStateMachine, "TestPerson", &errors, [&](std::string_view n, std::string* e) {
            for (auto& cl : clips)
                if (cl && cl->name == n) return cl;
            *e = "not in the test";
            return std::shared_ptr<AnimationClip>();
        });
        for (auto& e : errors) ADD_FAILURE() << "TestPerson: " << e;
        return c;
    }

    // Move is driven by up, with idle at 0, walk at 1.1 and run at 5. The any block can be entered
    // from whatever state is current, and it is the only way out of CarExitWindow, which has no
    // transition of its own. RagDoll_Up selects a stand-up state with 1 or -1, and 0 selects
    // neither; both states play the same clip.
    static constexpr const char* kStateMachine = R"(<animator>
  <parameters>
    <bool name="jump"/> <bool name="CarEnter"/> <bool name="CarIn"/> <bool name="CarExit"/>
    <bool name="CarExit_Window"/> <bool name="ForceIde"/> <bool name="FlyDown"/>
    <float name="up"/> <int name="RagDoll_Up"/>
  </parameters>
  <layer name="Base" default="Move">
    <state name="Move" blend="up">
      <clip name="PIdle" threshold="0"/> <clip name="PWalk" threshold="1.1"/> <clip name="PRun" threshold="5"/>
      <behaviour type="RQ_AnimDisableParametr" Param="ForceIde" setVal="false"/>
      <transition to="Jump" duration="0.1"> <if param="jump"/> </transition>
      <transition to="Fall" duration="0.2"> <if param="FlyDown"/> </transition>
    </state>
    <state name="Jump" clip="PJump">
      <behaviour type="RQ_AnimJump"/>
      <transition to="Move" exitTime="1" duration="0.15"/>
    </state>
    <state name="Fall" clip="PFall">
      <transition to="Move" duration="0.2"> <ifNot param="FlyDown"/> </transition>
    </state>
    <state name="CarEnter" clip="PCarEnter">
      <behaviour type="RQ_AnimCar"/>
      <transition to="Sit" exitTime="1" duration="0"/>
    </state>
    <state name="Sit" clip="PSit">
      <behaviour type="RQ_AnimDisableParametr" Param="CarIn" setVal="false"/>
      <transition to="CarExit" duration="0.1"> <if param="CarExit"/> </transition>
      <transition to="CarExitWindow" duration="0.05"> <if param="CarExit_Window"/> </transition>
    </state>
    <state name="CarExit" clip="PCarExit">
      <behaviour type="RQ_AnimCar"/>
      <transition to="Move" exitTime="1" duration="0.1"/>
    </state>
    <state name="CarExitWindow" clip="PWindow">
      <behaviour type="RQ_AnimCar"/>
      <behaviour type="RQ_AnimDisableParametr" Param="CarExit_Window" setVal="false"/>
    </state>
    <state name="StandUpFaceUp" clip="PStandUp">
      <behaviour type="RQ_RagDollAnim"/>
      <transition to="Move" exitTime="1" duration="0.2"/>
    </state>
    <state name="StandUpFaceDown" clip="PStandUp">
      <behaviour type="RQ_RagDollAnim"/>
      <transition to="Move" exitTime="1" duration="0.2"/>
    </state>
    <any>
      <transition to="CarEnter" duration="0.1"> <if param="CarEnter"/> </transition>
      <transition to="Sit" duration="0"> <if param="CarIn"/> </transition>
      <transition to="Move" duration="0.1" canTransitionToSelf="true"> <if param="ForceIde"/> </transition>
      <transition to="StandUpFaceUp" duration="0"> <equals param="RagDoll_Up" value="1"/> </transition>
      <transition to="StandUpFaceDown" duration="0"> <equals param="RagDoll_Up" value="-1"/> </transition>
    </any>
  </layer>
</animator>)";
};

}  // namespace eng::test
