// The character template of the people: what it is made of, how its walk moves the feet, how its
// state machine goes through its states, and that its ragdoll bones hold together when they fall.
#include <gtest/gtest.h>

#include <functional>

#include "characters/RQ_AnimDisableParametr.h"
#include "characters/RQ_PlayerControl.h"
#include "platform/animation/AnimationModule.h"
#include "platform/animation/Animator.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/mesh/Humanoid.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Texture.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

const char* const kBools[] = {"jump",  "CarEnter", "CarIn", "CarExit", "CarExit_Window", "ForceIde", "FlyDown", "Gun",
                              "Uzi",   "Ak47",     "Bomb",  "Chainsaw", "Weapone_Down", "Weapone_Shot", "Arm_Shot"};

struct PersonWorld {
    PersonWorld() {
        Layers::Load(App::ContentDir() + "/layers.xml");
        tw.engine().AddModule(&anim);
    }
    ~PersonWorld() { tw.engine().RemoveModule(&anim); }
    SceneObject* Person() {
        SceneObject* t = Content::Template(tw.world(), "Person");
        EXPECT_TRUE(t);
        SceneObject* p = tw.world().Clone(t);
        Animator* a = p->GetComponent<Animator>();
        a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
        // The template's animation alone: the walking character would set "up" from its input.
        if (auto* c = p->GetComponent<RQ_PlayerControl>()) c->SetEnabled(false);
        return p;
    }
    test::TestWorld tw;
    AnimationModule anim;
};

TEST(PersonContent, TheTemplateHasItsBodySkeletonRagdollStateMachineAndLooks) {
    PersonWorld pw;
    LogCapture log;
    SceneObject* p = pw.Person();
    ASSERT_TRUE(p);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    Body* body = p->GetComponent<Body>();
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->mass(), 75);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(p->GetComponent<CapsuleCollider>());
    EXPECT_EQ(p->layer(), Layers::NameToLayer("Player"));

    Skeleton* sk = p->GetComponent<Skeleton>();
    ASSERT_TRUE(sk);
    EXPECT_TRUE(sk->IsHuman());
    for (const Humanoid::Bone& b : Humanoid::Rig()) {
        HumanBone role;
        ASSERT_TRUE(HumanBoneFromName(b.name, role)) << b.name;
        EXPECT_TRUE(sk->GetBoneTransform(role)) << b.name;
    }
    // About 1.8 m from the soles to the top of the head.
    auto* skin = p->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_TRUE(skin);
    const Mesh& mesh = *skin->filter()->mesh;
    std::string why;
    EXPECT_TRUE(mesh.Validate(&why)) << why;
    EXPECT_NEAR(mesh.bounds.Max().y, 1.8f, 0.03f);
    EXPECT_NEAR(mesh.bounds.Min().y, 0, 0.03f);
    ASSERT_EQ(skin->bones.size(), mesh.bindPoses.size());
    for (auto& b : skin->bones) EXPECT_TRUE(b.get());
    EXPECT_EQ(skin->bones[4].get(), sk->GetBoneTransform(HumanBone::LeftShoulder)) << "the mesh's bone order";
    // The body material takes a texture; the head has materials of its own.
    ASSERT_EQ(skin->sharedMaterials.size(), 3u);
    EXPECT_EQ(skin->sharedMaterials[0]->name, "PersonSkin");
    EXPECT_TRUE(skin->sharedMaterials[0]->mainTexture());
    EXPECT_EQ(skin->sharedMaterials[1]->name, "PersonHead");
    EXPECT_EQ(skin->sharedMaterials[2]->name, "PersonHair");
    std::vector<std::shared_ptr<Texture>> looks;
    for (const char* name : {"PersonSkinA", "PersonSkinB", "PersonSkinC"}) {
        looks.push_back(Assets::Get<Texture>(name));
        ASSERT_TRUE(looks.back()) << name;
    }
    auto* a = dynamic_cast<Texture2D*>(looks[0].get());
    auto* b = dynamic_cast<Texture2D*>(looks[1].get());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetPixel32(8, 20).r, b->GetPixel32(8, 20).r) << "different shirts";

    // Eleven ragdoll bones, each with a collider, a kinematic body on "RayCast" and (but the hips)
    // a joint to the bone above it.
    std::vector<Body*> bones;
    for (Body* bb : p->GetComponentsInChildren<Body>(true))
        if (bb != body) bones.push_back(bb);
    EXPECT_EQ(bones.size(), 11u);
    for (Body* bb : bones) {
        SceneObject* o = bb->object();
        SCOPED_TRACE(o->name);
        EXPECT_TRUE(bb->isKinematic());
        EXPECT_EQ(o->layer(), Layers::NameToLayer("RayCast"));
        EXPECT_TRUE(o->GetComponent<Collider>());
        Joint* j = o->GetComponent<Joint>();
        if (o->name == "Hips") {
            EXPECT_FALSE(j);
            continue;
        }
        ASSERT_TRUE(j);
        ASSERT_TRUE(j->connectedBody());
        EXPECT_TRUE(o->transform()->IsChildOf(j->connectedBody()->transform()));
    }

    Animator* anim = p->GetComponent<Animator>();
    ASSERT_TRUE(anim);
    for (const char* n : kBools) EXPECT_TRUE(anim->HasParameter(n)) << n;
    EXPECT_TRUE(anim->HasParameter("up"));
    EXPECT_TRUE(anim->HasParameter("RagDoll_Up"));
    EXPECT_EQ(anim->GetLayerIndex("Arms"), 1);
    EXPECT_EQ(anim->GetBoneTransform(HumanBone::Head), sk->GetBoneTransform(HumanBone::Head));
}

// The walk (and the run) swing each foot forward of the body and back, measured on the bones in
// the character's space.
TEST(PersonContent, WalkingAndRunningSwingEachFootForward) {
    PersonWorld pw;
    for (float up : {1.1f, 5.0f}) {
        SCOPED_TRACE(up);
        SceneObject* p = pw.Person();
        Animator* a = p->GetComponent<Animator>();
        a->SetFloat("up", up);
        Transform* feet[2] = {a->GetBoneTransform(HumanBone::LeftFoot), a->GetBoneTransform(HumanBone::RightFoot)};
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int f = 0; f < 72; ++f) {
            pw.tw.Step(1, 1.0f / 60);
            for (int i = 0; i < 2; ++i) {
                float z = p->transform()->InverseTransformPoint(feet[i]->position()).z;
                lo[i] = std::min(lo[i], z);
                hi[i] = std::max(hi[i], z);
            }
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_GT(hi[i], 0.015f) << "foot " << i << " forward";
            EXPECT_GT(hi[i], 0.2f);
            EXPECT_LT(lo[i], hi[i] - 0.3f) << "and back";
        }
        pw.tw.world().DestroyImmediate(p);
    }
}

// One step of a script: a change, then time, then where each layer should be.
struct Beat {
    std::function<void(Animator&)> act;
    float seconds;
    const char* body;  // expected state of the base layer (null: not checked)
    const char* arms;
    std::function<bool(Animator&)> check = {};
};

TEST(PersonContent, TheStateMachineGoesWhereTheGameSends) {
    PersonWorld pw;
    SceneObject* p = pw.Person();
    Animator& a = *p->GetComponent<Animator>();
    auto set = [](const char* n) { return [n](Animator& x) { x.SetBool(n, true); }; };
    auto none = [](Animator&) {};
    auto clear = [](const char* n) { return [n](Animator& x) { return !x.GetBool(n); }; };
    const Beat script[] = {
        {none, 0.2f, "Move", "Empty"},
        {[](Animator& x) { x.SetFloat("up", 1.1f); }, 0.3f, "Move", "Empty"},
        {set("jump"), 0.15f, "JumpStart", nullptr, clear("jump")},
        {none, 0.4f, "JumpAir", nullptr},
        {none, 1.2f, "Move", nullptr},
        {set("FlyDown"), 0.4f, "Fall", nullptr},
        {[](Animator& x) { x.SetBool("FlyDown", false); }, 0.6f, "Move", nullptr},
        {set("CarEnter"), 0.2f, "GetIn", nullptr, clear("CarEnter")},
        {none, 1.3f, "Sit", nullptr},
        {set("CarExit"), 0.2f, "GetOut", nullptr, clear("CarExit")},
        {none, 1.4f, "Move", nullptr},
        {set("CarIn"), 0.05f, "Sit", nullptr, clear("CarIn")},
        {set("CarExit_Window"), 0.2f, "Windscreen", nullptr, clear("CarExit_Window")},
        {none, 1.3f, "Move", nullptr},
        {[](Animator& x) { x.SetInteger("RagDoll_Up", 1); }, 0.15f, "StandUpFaceUp", nullptr},
        {[](Animator& x) { x.SetInteger("RagDoll_Up", 0); }, 2.2f, "Move", nullptr},
        {[](Animator& x) { x.SetInteger("RagDoll_Up", -1); }, 0.15f, "StandUpFaceDown", nullptr},
        {[](Animator& x) { x.SetInteger("RagDoll_Up", 0); }, 0.3f, "StandUpFaceDown", nullptr},
        {set("ForceIde"), 0.1f, "Move", nullptr, clear("ForceIde")},
        // Arms over whatever the body does.
        {set("Gun"), 0.2f, nullptr, "Pistol", clear("Gun")},
        {set("Weapone_Shot"), 0.1f, nullptr, "PistolFire", clear("Weapone_Shot")},
        {none, 0.4f, nullptr, "Pistol"},
        {[](Animator& x) {
             x.SetBool("Weapone_Down", true);  // another gun: the old one down, the new one up
             x.SetBool("Ak47", true);
         },
         0.5f, nullptr, "Rifle", [](Animator& x) { return !x.GetBool("Ak47") && !x.GetBool("Weapone_Down"); }},
        {set("Weapone_Shot"), 0.05f, nullptr, "RifleFire"},
        {set("Weapone_Down"), 0.3f, nullptr, "Empty", clear("Weapone_Down")},
        {set("Bomb"), 0.3f, nullptr, "BombHold"},
        {set("Weapone_Shot"), 0.1f, nullptr, "Throw"},
        {none, 1.0f, nullptr, "BombHold"},
        {set("Weapone_Down"), 0.3f, nullptr, "Empty"},
        {set("Arm_Shot"), 0.1f, nullptr, "Punch", clear("Arm_Shot")},
        {none, 0.8f, nullptr, "Empty"},
        // A shot flag left over while no weapon is up is cleared, not kept for the next weapon.
        {set("Weapone_Shot"), 0.1f, nullptr, "Empty", clear("Weapone_Shot")},
        {set("Uzi"), 0.3f, "Move", "Pistol"},
    };
    int step = 0;
    for (const Beat& b : script) {
        SCOPED_TRACE("beat " + std::to_string(step++));
        b.act(a);
        pw.tw.Step(int(std::lround(b.seconds * 60)), 1.0f / 60);
        if (b.body) {
            EXPECT_EQ(a.CurrentStateName(0), b.body);
        }
        if (b.arms) {
            EXPECT_EQ(a.CurrentStateName(1), b.arms);
        }
        if (b.check) {
            EXPECT_TRUE(b.check(a));
        }
    }
}

// Limp: every bone body dynamic on "Default" and the animator off; dropped from a metre up, the
// bones fall onto the ground, come to rest and stay joined to the bones above them.
TEST(PersonContent, TheRagdollFallsAndHoldsTogether) {
    test::PhysicsWorld phys;
    World& w = phys.world();
    phys.Ground(20, 4, 0, "Static");
    SceneObject* p = w.Clone(Content::Template(w, "Person"), Vec3{0, 1, 0}, Quat::Euler(0, 30, 0));
    // As the ragdoll makes it: the character's own capsule a trigger, its body out of the way.
    p->GetComponent<Body>()->SetKinematic(true);
    p->GetComponent<CapsuleCollider>()->SetTrigger(true);
    p->GetComponent<Animator>()->SetEnabled(false);
    std::vector<Body*> bones;
    for (Body* b : p->GetComponentsInChildren<Body>(true))
        if (b->object() != p) {
            b->object()->SetLayer(Layers::NameToLayer("Default"));
            b->SetKinematic(false);
            bones.push_back(b);
        }
    phys.Step(240);
    const auto rig = Humanoid::Rig();
    float fastest = 0;
    for (Body* b : bones) {
        SCOPED_TRACE(b->object()->name);
        fastest = std::max(fastest, b->velocity().Magnitude());
        EXPECT_GT(b->transform()->position().y, -0.05f) << "on the ground, not through it";
        EXPECT_LT(b->transform()->position().y, 0.6f) << "fallen";
        if (Joint* j = b->object()->GetComponent<Joint>()) {
            // The joint (the bone's origin) stays at its place on the bone above.
            Transform* up = j->connectedBody()->transform();
            Vec3 at = up->InverseTransformPoint(b->transform()->position());
            Vec3 rest = Humanoid::BindPosition(rig, Humanoid::BoneIndex(rig, b->object()->name)) -
                        Humanoid::BindPosition(rig, Humanoid::BoneIndex(rig, up->object()->name));
            EXPECT_LT(Vec3::Distance(at, rest), 0.05f);
        }
    }
    EXPECT_LT(fastest, 0.4f) << "at rest, slow enough to stand up";
}

// Animated, the kinematic bone bodies follow the bones.
TEST(PersonContent, AnimatedBoneBodiesFollowTheirBones) {
    test::PhysicsWorld phys;
    World& w = phys.world();
    SceneObject* p = w.Clone(Content::Template(w, "Person"), Vec3{3, 0, 0}, Quat::Identity());
    p->GetComponent<Body>()->SetKinematic(true);
    Animator* a = p->GetComponent<Animator>();
    a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
    Transform* arm = a->GetBoneTransform(HumanBone::RightLowerArm);
    a->SetEnabled(false);
    phys.Step(2);
    arm->parent()->SetLocalRotation(Quat::Euler(-90, 0, 0));  // the upper arm raised forward
    phys.Step(2);
    // A ray across where the forearm now is hits its body.
    RaycastHit hit;
    Vec3 tip = arm->TransformPoint({0, -0.17f, 0});
    ASSERT_TRUE(Physics::Raycast(Ray(tip + Vec3{0, 1, 0}, Vec3::Down()), hit, 2));
    EXPECT_EQ(hit.collider->object(), arm->object());
}

TEST(PersonContent, AParameterResetBehaviourSetsItsBoolOnEntry) {
    test::TestWorld tw;
    SceneObject* o = tw.world().CreateObject("Thing");
    Animator* a = o->AddComponent<Animator>();
    std::vector<std::string> errors;
    a->SetController(AnimatorController::FromXml(R"(<animator>
        <parameters><bool name="shot"/><bool name="armed"/></parameters>
        <layer><state name="Idle"><transition to="Shoot"><if param="shot"/></transition></state>
          <state name="Shoot">
            <behaviour type="RQ_AnimDisableParametr" Param="shot" setVal="false"/>
            <behaviour type="RQ_AnimDisableParametr" Param="armed" setVal="true"/>
            <transition to="Idle" exitTime="1"/>
          </state></layer></animator>)",
                                                 "T", &errors, nullptr));
    ASSERT_TRUE(errors.empty()) << errors.front();
    a->Evaluate(0);
    a->SetBool("shot", true);
    a->Evaluate(0.1f);
    EXPECT_EQ(a->CurrentStateName(), "Shoot");
    EXPECT_FALSE(a->GetBool("shot"));
    EXPECT_TRUE(a->GetBool("armed"));
}

}  // namespace
