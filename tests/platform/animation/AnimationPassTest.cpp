// The animation pass in the frame: where it runs, that later bone writes are what is drawn,
// culling of animators nobody sees, and clips over interface elements and active flags.
#include <gtest/gtest.h>

#include "platform/animation/AnimationTestSupport.h"
#include "platform/mesh/MeshGen.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Render.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

using namespace eng;
using test::AnimRig;
using test::PitchOf;

namespace {

// One log is shared by components and state behaviours, since the behaviour is created by its type
// name and cannot be handed a list. It persists between frames and tests, so it has to be cleared
// before a measured frame.
std::vector<std::string>& Order() {
    static std::vector<std::string> o;
    return o;
}

class MarkPass : public StateBehaviour {
public:
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { Order().push_back("animation"); }
};
// The registered name is what the type attribute in the state machine's XML refers to; renaming
// the class means changing that text too.
QV_STATE_BEHAVIOUR(MarkPass);

struct PhaseProbe : Component {
    void OnUpdate() override {
        Order().push_back("update");
        // The lambda captures nothing on purpose or by need: the closure is a temporary that is
        // gone after this statement, and a capture used by the coroutine later would dangle.
        StartRoutine([]() -> Routine {
            Order().push_back("routine");
            co_return;
        }());
    }
    void OnLateUpdate() override { Order().push_back("late"); }
};

TEST(AnimationPass, RunsAfterUpdatesAndRoutinesAndBeforeLateUpdates) {
    AnimRig r;
    r.Clip("Still", R"(<position bone="Hips" keys="0 0 1 0"/>)", "length=\"1\"");
    r.Animate(R"(<animator><layer><state name="S" clip="Still"><behaviour type="MarkPass"/></state></layer></animator>)");
    r.root->AddComponent<PhaseProbe>();
    // The first frame includes start-up, so its entries are thrown away and only a settled frame
    // is compared.
    r.Step(1);
    Order().clear();
    r.Step(1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"update", "routine", "animation", "late"}));
}

// A renderer on the arm bone records the bone's rotation when the camera draws it.
struct DrawnPose : Component {
    // -1 is neither of the angles the tests expect, so it shows if the callback was not reached.
    float drawnPitch = -1;
    void OnWillRenderObject() override { drawnPitch = PitchOf(transform()->localRotation()); }
};
struct ArmOverride : Component {
    Ref<Transform> arm;
    float seenInUpdate = -1;
    // Updates run before the animation pass, so this reads what the previous frame left on the
    // bone.
    void OnUpdate() override { seenInUpdate = PitchOf(arm->localRotation()); }
    // Late updates run after the pass, so this replaces the clip's 60 degrees in each frame before
    // the camera draws.
    void OnLateUpdate() override { arm->SetLocalRotation(Quat::Euler(30, 0, 0)); }
};

// Sets up a camera at the origin looking along +z, a renderer with the null backend and a clip
// that holds the arm at 60 degrees. Visibility, which culling depends on, needs the render module
// in the engine.
class AnimatedAndSeen : public ::testing::Test {
protected:
    AnimatedAndSeen() {
        RenderOptions o;
        o.backend = RenderBackend::Null;
        o.width = 160;
        o.height = 120;
        o.visibleWindow = false;
        render_ = std::make_unique<RenderModule>(r.tw().engine().config(), o);
        // The engine gets a plain pointer while render_ keeps ownership, so the module has to stay
        // alive until it is removed again.
        r.tw().engine().AddModule(render_.get());
        SceneObject* cam = r.world().CreateObject("Camera");
        cam->transform()->SetPosition({0, 1, 0});
        cam->AddComponent<Camera>();  // looks along +z
        r.Clip("Swing", R"(<rotation bone="LeftUpperArm" keys="0 60 0 0; 1 60 0 0"/>)", "length=\"1\" wrap=\"Loop\"");
    }
    // render_ is declared after r and is therefore destroyed first. Without this removal the
    // engine would still hold a pointer to a destroyed module.
    ~AnimatedAndSeen() override { r.tw().engine().RemoveModule(render_.get()); }

    // A person with a box drawn on its arm, at z.
    Animator* Person(const char* name, float z) {
        SceneObject* p = r.world().CreateObject(name);
        p->transform()->SetPosition({0, 0, z});
        SceneObject* hips = r.world().CreateObject("Hips", p->transform());
        SceneObject* arm = r.world().CreateObject("LeftUpperArm", hips->transform());
        arm->AddComponent<MeshFilter>()->mesh = MeshGen::Box({0.3f, 0.3f, 0.3f});
        arm->AddComponent<MeshRenderer>();
        // The skeleton is added once the bones exist, in the same order as in AnimRig, and the
        // bones carry the names of their roles.
        p->AddComponent<Skeleton>();
        Animator* a = r.Animate(R"(<animator><layer><state name="S" clip="Swing"/></layer></animator>)", p);
        // Animate sets AlwaysAnimate, so the mode has to be changed after that call for culling to
        // take effect.
        a->cullingMode = AnimatorCullingMode::CullCompletely;
        return a;
    }

    AnimRig r;
    std::unique_ptr<RenderModule> render_;
};

TEST_F(AnimatedAndSeen, ABoneWrittenAfterThePassIsWhatIsDrawn) {
    Animator* a = Person("Seen", 5);
    Transform* arm = a->GetBoneTransform(HumanBone::LeftUpperArm);
    ASSERT_TRUE(arm);
    DrawnPose* drawn = arm->object()->AddComponent<DrawnPose>();
    ArmOverride* over = a->object()->AddComponent<ArmOverride>();
    over->arm = arm;
    // More than one frame is needed: the update can see the overridden pose only in the frame
    // after a late update wrote it.
    r.Step(3);
    EXPECT_NEAR(drawn->drawnPitch, 30, 0.01f) << "the late update's pose is drawn";
    EXPECT_NEAR(over->seenInUpdate, 30, 0.01f) << "and it stays until the next pass";
    // Disabling the component stops its late update, so the next pass writes 60 and nothing
    // replaces it before drawing.
    over->SetEnabled(false);
    r.Step(1);
    EXPECT_NEAR(drawn->drawnPitch, 60, 0.01f) << "the animation's own pose once nobody writes after it";
}

TEST_F(AnimatedAndSeen, AnUnseenPersonIsNotEvaluatedUnlessItsOwnerKeepsItAnimating) {
    Animator* seen = Person("InFront", 5);
    // The camera stands at z = 0 and looks along +z, so z = -5 is behind it.
    Animator* unseen = Person("Behind", -5);
    SceneObject* banner = r.world().CreateObject("Banner");  // no renderers: never culled
    r.Clip("Blink", R"(<active path="." keys="0 1"/>)", "length=\"1\" wrap=\"Loop\"");
    Animator* ui = r.Animate(R"(<animator><layer><state name="S" clip="Blink"/></layer></animator>)", banner);
    ui->cullingMode = AnimatorCullingMode::CullCompletely;
    r.Step(3);
    // The counters already include the frames above, so the checks compare differences: ten more
    // frames have to give exactly ten more evaluations, or none.
    int64_t s0 = seen->evaluations(), u0 = unseen->evaluations(), b0 = ui->evaluations();
    float nt = unseen->NormalizedTime();
    r.Step(10);
    EXPECT_EQ(seen->evaluations(), s0 + 10);
    EXPECT_EQ(ui->evaluations(), b0 + 10);
    EXPECT_EQ(unseen->evaluations(), u0) << "off screen: not evaluated";
    EXPECT_TRUE(unseen->IsCulled());
    EXPECT_FLOAT_EQ(unseen->NormalizedTime(), nt) << "its time stands still";
    // This mode overrides the visibility test, so evaluation and time resume although the person
    // is still behind the camera.
    unseen->cullingMode = AnimatorCullingMode::AlwaysAnimate;
    r.Step(4);
    EXPECT_EQ(unseen->evaluations(), u0 + 4);
    EXPECT_GT(unseen->NormalizedTime(), nt);
    // Turning round brings the other one into view.
    unseen->cullingMode = AnimatorCullingMode::CullCompletely;
    // Half a turn about y makes the camera look along -z, which swaps the roles of the two people.
    // A few frames pass before the counters are read again.
    r.world().Find("Camera")->transform()->SetEulerAngles({0, 180, 0});
    r.Step(3);
    int64_t u1 = unseen->evaluations(), s1 = seen->evaluations();
    r.Step(5);
    EXPECT_EQ(unseen->evaluations(), u1 + 5);
    EXPECT_EQ(seen->evaluations(), s1);
}

TEST(AnimationPass, ClipsMoveRectanglesFadeGraphicsAndSwitchObjects) {
    AnimRig r;
    SceneObject* banner = r.world().CreateObject("Banner");
    SceneObject* panel = r.world().CreateObject("Panel", banner->transform());
    ui::RectTransform* rect = ui::RectTransform::Of(panel);
    ui::Image* image = panel->AddComponent<ui::Image>();
    SceneObject* go = r.world().CreateObject("Go", panel->transform());
    go->SetActive(false);
    // Paths start at the object that holds the animator, here the banner, so the button's object
    // is "Panel/Go".
    r.Clip("Show", R"(
        <anchoredPosition path="Panel" keys="0 0 -200; 0.5 0 0"/>
        <sizeDelta path="Panel" keys="0 100 20; 1 300 20"/>
        <alpha path="Panel" curve="0 0 2 2; 0.5 1 2 2"/>
        <active path="Panel/Go" keys="0 0; 0.25 1"/>)",
           "length=\"1\"");
    r.Animate(R"(<animator><layer><state name="Show" clip="Show"/></layer></animator>)", banner);
    // The first frame shows the clip at time 0, as the first keys' values below confirm. Four more
    // frames of 1/16 s therefore arrive at 0.25 s.
    r.Step(1);
    EXPECT_NEAR(rect->anchoredPosition().y, -200, 1e-3f);
    EXPECT_NEAR(image->color.a, 0, 1e-5f);
    EXPECT_FALSE(go->activeSelf());
    r.Step(4);  // 0.25 s
    // Each track is read at 0.25 s over its own span: the position is halfway through 0.5 s, -200
    // + 0.5 * 200 = -100, and the width a quarter through 1 s, 100 + 0.25 * 200 = 150.
    EXPECT_NEAR(rect->anchoredPosition().y, -100, 1e-2f);
    EXPECT_NEAR(rect->sizeDelta().x, 150, 1e-2f);
    // Alpha rises by 1 in 0.5 s, and a tangent of 2 at both ends is exactly that slope, so the
    // curve is a straight line and gives 0.5.
    EXPECT_NEAR(image->color.a, 0.5f, 1e-3f);
    // The key at 0.25 already applies at its own time. It also shows that a clip can switch on an
    // object that was inactive when the animator was set up.
    EXPECT_TRUE(go->activeSelf());
    r.Step(12);  // past the end: the last values hold
    EXPECT_NEAR(rect->anchoredPosition().y, 0, 1e-3f);
    EXPECT_NEAR(rect->sizeDelta().x, 300, 1e-2f);
    EXPECT_NEAR(image->color.a, 1, 1e-5f);
}

}  // namespace
