// The state machine player: transitions, cross-fades, triggers, behaviours, events, layers,
// blends and parameters, as the animation pass runs them frame by frame.
#include <gtest/gtest.h>

#include "platform/animation/AnimationTestSupport.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"

#include <cmath>

using namespace eng;
using test::AnimRig;
using test::PitchOf;

namespace {

// What a state behaviour saw, in order.
std::vector<std::string>& Seen() {
    // The list is a function static shared by every RecordingBehaviour in the program, so a test
    // that reads it has to clear it first.
    static std::vector<std::string> s;
    return s;
}

// Writes each callback into Seen(), so the order across several behaviours can be checked, while
// updates keeps the times of this one instance apart.
class RecordingBehaviour : public StateBehaviour {
public:
    std::string label;
    bool throwOnEnter = false;
    // The fields added here are the attributes a <behaviour> element may set. The base is
    // described first so its own fields stay available. An attribute that is not described, such
    // as colour in the bad text test, is reported.
    static void Describe(Fields& f) {
        StateBehaviour::Describe(f);
        f.Add("label", &RecordingBehaviour::label);
        f.Add("throwOnEnter", &RecordingBehaviour::throwOnEnter);
    }
    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override {
        // The entry is recorded before the throw, so the log shows "b enter B 0" even for the
        // behaviour whose enter fails.
        Seen().push_back(label + " enter " + std::string(s.name) + " " + std::to_string(layer));
        if (throwOnEnter) throw std::runtime_error("boom");
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& s, int) override {
        updates.push_back(s.normalizedTime);
        Seen().push_back(label + " update");
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override {
        Seen().push_back(label + " exit " + std::string(s.name));
    }
    std::vector<float> updates;
};
// The state machine texts below find the class by this name, through type="RecordingBehaviour".
QV_STATE_BEHAVIOUR(RecordingBehaviour);

// Receives the clips' events as named calls.
struct EventLog : Component {
    std::vector<std::string> calls;
    void OnCreate() override {
        // The argument is a variant. An int is written out, so int="7" gives "Step 7", and
        // anything else becomes "-", which makes a lost argument show up in the comparison.
        Calls().Add("Step", [this](const CallArg& a) {
            calls.push_back("Step " + (std::holds_alternative<int>(a) ? std::to_string(std::get<int>(a)) : std::string("-")));
        });
        Calls().Add("Done", [this] { calls.push_back("Done"); });
    }
};

// Two poses: A holds the hips at height 0 with the arm straight, B at height 1 with the arm up.
void TwoPoses(AnimRig& r, float lengthA = 1, float lengthB = 1) {
    // Each clip has a single key, so its pose is the same at every time. During a fade from A to B
    // the hip height therefore equals B's weight and the arm pitch is 90 times it, whatever the
    // clip times are. The lengths matter only for exit times and normalized time.
    r.Clip("A", R"(<position bone="Hips" keys="0 0 0 0"/><rotation bone="LeftUpperArm" keys="0 0 0 0"/>)",
           "length=\"" + std::to_string(lengthA) + "\"");
    r.Clip("B", R"(<position bone="Hips" keys="0 0 1 0"/><rotation bone="LeftUpperArm" keys="0 90 0 0"/>)",
           "length=\"" + std::to_string(lengthB) + "\"");
}

// A frame here is 1/16 s. The exit time 0.47 lies between frame times 0.4375 and 0.5, so rounding
// cannot move the frame that starts the fade. The duration 0.125 is two frames, which gives
// weights 0, 0.5 and then the end of the fade.
TEST(Animator, ExitTimeTransitionCrossFadesThePosesByItsWeight) {
    AnimRig r;
    TwoPoses(r);
    Animator* a = r.Animate(R"(<animator><layer>
        <state name="A" clip="A"><transition to="B" exitTime="0.47" duration="0.125"/></state>
        <state name="B" clip="B"/>
      </layer></animator>)");
    // The first step only enters the default state and does not advance it. That is why seven more
    // steps give 7/16 = 0.4375 and not 8/16.
    r.Step(1);  // entered A at its start
    EXPECT_EQ(a->CurrentStateName(), "A");
    EXPECT_FLOAT_EQ(a->NormalizedTime(), 0);
    r.Step(7);
    EXPECT_NEAR(a->NormalizedTime(), 0.4375f, 1e-5f);
    EXPECT_FALSE(a->IsInTransition());
    r.Step(1);  // exit time passed: the fade starts at weight 0
    EXPECT_TRUE(a->IsInTransition());
    EXPECT_EQ(a->GetNextStateInfo().name, "B");
    EXPECT_NEAR(r.hips->localPosition().y, 0, 1e-6f);
    r.Step(1);  // halfway through the fade
    EXPECT_EQ(a->CurrentStateName(), "A");
    EXPECT_NEAR(r.hips->localPosition().y, 0.5f, 1e-4f);
    EXPECT_NEAR(PitchOf(r.arm->localRotation()), 45, 0.01f);
    // B's clock started at 0 on the frame the fade began, so one frame later it stands at 1/16
    // while A is still the current state.
    EXPECT_NEAR(a->GetNextStateInfo().normalizedTime, 0.0625f, 1e-5f);
    r.Step(1);  // the fade is over
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(a->CurrentStateName(), "B");
    EXPECT_NEAR(r.hips->localPosition().y, 1, 1e-6f);
    EXPECT_NEAR(PitchOf(r.arm->localRotation()), 90, 0.01f);
}

TEST(Animator, ATriggerIsConsumedByTheTransitionItFires) {
    AnimRig r;
    TwoPoses(r, 1, 0.23f);
    Animator* a = r.Animate(R"(<animator>
        <parameters><trigger name="go"/></parameters>
        <layer>
          <state name="A" clip="A"><transition to="B"><if param="go"/></transition></state>
          <state name="B" clip="B"><transition to="A" exitTime="1"/></state>
        </layer></animator>)");
    const float dt = 1.0f / 16;
    r.Step(1, dt);
    a->SetTrigger("go");
    // Until a transition uses it, a set trigger reads as true through GetBool, and this is how the
    // test watches it being consumed.
    EXPECT_TRUE(a->GetBool("go"));
    r.Step(1, dt);
    EXPECT_EQ(a->CurrentStateName(), "B");
    EXPECT_FALSE(a->GetBool("go")) << "consumed by the transition";
    // Set where nothing uses it, it waits for a transition that does.
    a->SetTrigger("go");
    r.Step(4, dt);  // B's pass ends: back in A
    EXPECT_EQ(a->CurrentStateName(), "A");
    // The frame that returns to A does not also take A's transition, although the trigger is set.
    // That happens on the next step, so at most one of these transitions is taken per frame.
    EXPECT_TRUE(a->GetBool("go"));
    r.Step(1, dt);
    EXPECT_EQ(a->CurrentStateName(), "B");
    EXPECT_FALSE(a->GetBool("go"));
    // These four steps bring B to its end again. The six after them give A time to leave, which it
    // must not do with the trigger used up.
    r.Step(4, dt);
    r.Step(6, dt);
    EXPECT_EQ(a->CurrentStateName(), "A") << "without a trigger it stays in A";
    a->SetTrigger("go");
    // Resetting before the next step withdraws the trigger, so no transition ever sees it.
    a->ResetTrigger("go");
    r.Step(2, dt);
    EXPECT_EQ(a->CurrentStateName(), "A");
}

// The conditions inside one transition must all hold. The values stay set from step to step, so
// each change below has to be read together with the ones before it.
TEST(Animator, ConditionsOnBoolIntAndFloatAndTheAnyStateFirst) {
    AnimRig r;
    TwoPoses(r);
    r.Clip("C", R"(<position bone="Hips" keys="0 0 2 0"/>)", "length=\"1\"");
    Animator* a = r.Animate(R"(<animator>
        <parameters><bool name="b"/><int name="i" value="2"/><float name="f"/></parameters>
        <layer default="A">
          <state name="A" clip="A">
            <transition to="B"><if param="b"/><equals param="i" value="3"/></transition>
          </state>
          <state name="B" clip="B"><transition to="A"><less param="f" value="-1"/></transition></state>
          <state name="C" clip="C"/>
          <any><transition to="C"><greater param="f" value="0.5"/></transition></any>
        </layer></animator>)");
    r.Step(1);
    EXPECT_EQ(a->GetInteger("i"), 2);
    a->SetBool("b", true);
    r.Step(2);
    EXPECT_EQ(a->CurrentStateName(), "A") << "both conditions must hold";
    a->SetInteger("i", 3);
    r.Step(1);
    EXPECT_EQ(a->CurrentStateName(), "B");
    // Only B's own way back accepts -2. b and i still satisfy the transition from A to B, yet the
    // state read after this single step is A, since the two changes do not happen in one frame.
    a->SetFloat("f", -2);
    r.Step(1);
    EXPECT_EQ(a->CurrentStateName(), "A");
    // Now both A's own transition and the any-state one hold: the any-state one wins.
    a->SetFloat("f", 0.6f);
    r.Step(1);
    EXPECT_EQ(a->CurrentStateName(), "C");
    float nt = a->NormalizedTime();
    // f stays at 0.6, so the any-state condition holds on every one of these frames with C already
    // current. Rising time shows that C is not entered again.
    for (int k = 0; k < 5; ++k) {
        r.Step(1);
        EXPECT_EQ(a->CurrentStateName(), "C");
        EXPECT_GT(a->NormalizedTime(), nt) << "never restarted by the any-state transition";
        nt = a->NormalizedTime();
    }
}

// A runs for 1 s and then fades for 0.2 s, about four frames, in which both states are active. The
// 30 steps cover A, the fade and a stretch of B alone.
TEST(Animator, StateBehavioursSeeEnterRisingUpdatesAndExit) {
    // Drops whatever earlier tests recorded, since the front entry is compared below.
    Seen().clear();
    AnimRig r;
    TwoPoses(r, 1, 1);
    LogCapture log;
    Animator* a = r.Animate(R"(<animator><layer>
        <state name="A" clip="A">
          <behaviour type="RecordingBehaviour" label="a"/>
          <transition to="B" exitTime="1" duration="0.2"/>
        </state>
        <state name="B" clip="B">
          <behaviour type="RecordingBehaviour" label="b" throwOnEnter="true"/>
        </state>
      </layer></animator>)");
    // The behaviours exist as soon as the controller is set, before the first step, and come in
    // the order of their states: A's first, then B's.
    auto mine = a->GetBehaviours<RecordingBehaviour>();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]->label, "a");
    EXPECT_EQ(mine[0]->TypeName(), "RecordingBehaviour");
    // Each animator has its own instances.
    SceneObject* other = r.world().CreateObject("Other");
    Animator* b = r.Animate(R"(<animator><layer><state name="A" clip="A"><behaviour type="RecordingBehaviour"/></state></layer></animator>)", other);
    EXPECT_NE(b->GetBehaviour<RecordingBehaviour>(), mine[0]);
    // The second animator is switched off before any step. Its behaviour writes to the same list
    // and would otherwise mix its own entries with the ones checked here.
    b->SetEnabled(false);

    r.Step(30);
    const std::vector<float>& u = mine[0]->updates;
    ASSERT_GE(u.size(), 10u);
    for (size_t i = 1; i < u.size(); ++i) EXPECT_GT(u[i], u[i - 1]);
    // Time is not wrapped or clamped at 1. A goes on past its exit time while it fades out, so the
    // last value recorded is above the point where the fade began.
    EXPECT_GE(u.back(), 1.0f) << "updates run on through the fade out";
    std::vector<std::string> seen = Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "a enter A 0");
    // Gives the index of the first match, or the list's size if there is none. The two counts are
    // checked before the order, because a missing exit would otherwise compare as coming last and
    // pass.
    auto at = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "a exit A"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "b enter B 0"), 1);
    EXPECT_LT(at("b enter B 0"), at("a exit A")) << "the next state is entered as the fade starts, the last left as it ends";
    // B's behaviour threw on entry and is still updated to the end, so one failure does not switch
    // the instance off.
    EXPECT_EQ(seen.back(), "b update");
    // A behaviour that throws is reported; the state machine goes on.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "RecordingBehaviour on state \"B\""));
    EXPECT_EQ(a->CurrentStateName(), "B");
}

// An event belongs to the stretch of clip time a frame covers, not to the time the frame lands on.
// The speeds are chosen so that single frames jump over one event, then over several passes.
TEST(Animator, EventsFireOncePerPassEvenWhenAFrameStepsOverThem) {
    AnimRig r;
    EventLog* ev = r.root->AddComponent<EventLog>();
    r.Clip("Walk", R"(<event time="0" function="Step" int="0"/><event time="0.25" function="Step" int="1"/>
                      <event time="0.75" function="Step" int="2"/>)",
           "length=\"1\" wrap=\"Loop\"");
    r.Clip("Once", R"(<event time="0.5" function="Done"/>)", "length=\"0.5\"");
    Animator* a = r.Animate(R"(<animator>
        <parameters><bool name="once"/></parameters>
        <layer>
          <state name="Walk" clip="Walk"><transition to="Once"><if param="once"/></transition></state>
          <state name="Once" clip="Once"/>
        </layer></animator>)");
    r.Step(1);  // the state starts: the event at 0 fires with it
    EXPECT_EQ(ev->calls, (std::vector<std::string>{"Step 0"}));
    // 7.2 / 16 = 0.45, so the two frames end at 0.45 and 0.9, and neither ends on an event.
    a->speed = 7.2f;  // 0.45 s of the clip per frame
    r.Step(1);        // 0 -> 0.45 steps over 0.25
    r.Step(1);        // 0.45 -> 0.9 steps over 0.75
    EXPECT_EQ(ev->calls, (std::vector<std::string>{"Step 0", "Step 1", "Step 2"}));
    ev->calls.clear();
    // 32 / 16 = 2 s in one frame. From 0.9 to 2.9 the clip passes 1.0, 1.25, 1.75, 2.0, 2.25 and
    // 2.75, which is the six calls expected, in time order.
    a->speed = 32;  // 0.9 -> 2.9: two passes' starts in one frame
    r.Step(1);
    EXPECT_EQ(ev->calls, (std::vector<std::string>{"Step 0", "Step 1", "Step 2", "Step 0", "Step 1", "Step 2"}));
    // A clamped clip fires its last event once, however far the frames go past its end.
    a->speed = 1;
    a->SetBool("once", true);
    r.Step(1);
    ASSERT_EQ(a->CurrentStateName(), "Once");
    ev->calls.clear();
    // Four frames reach 0.25 s, short of the event at 0.5. The twenty after that go far beyond the
    // end, where a clamped time must not count as passing the event again.
    r.Step(4);
    EXPECT_TRUE(ev->calls.empty());
    r.Step(20);
    EXPECT_EQ(ev->calls, (std::vector<std::string>{"Done"}));
}

// A door's last event sits at the very end of its clip, where the state is left.
TEST(Animator, AStateLeftAtItsEndStillFiresItsLastEvent) {
    // With duration 0 the state is left on the very frame that reaches its end. With 0.25 it stays
    // active, past its end, while it fades out. Both ways must give exactly one call: none lost in
    // the first and none repeated in the second.
    for (const char* duration : {"0", "0.25"}) {
        SCOPED_TRACE(duration);
        AnimRig r;
        EventLog* ev = r.root->AddComponent<EventLog>();
        r.Clip("Swing", R"(<event time="0.5" function="Done"/>)", "length=\"0.5\"");
        r.Clip("Still", "", "length=\"1\"");
        // The text is joined from two raw strings so the duration under test can be put between
        // them.
        r.Animate(std::string(R"(<animator><layer>
            <state name="Swing" clip="Swing"><transition to="Rest" exitTime="1" duration=")") +
                  duration + R"("/></state>
            <state name="Rest" clip="Still"/></layer></animator>)");
        r.Step(30);
        EXPECT_EQ(ev->calls, (std::vector<std::string>{"Done"}));
    }
}

// Thirty steps are about 1.8 s of a 1 s loop, so the event comes due twice, at 0.5 and 1.5. One
// message for the two shows that the report is not repeated on each pass.
TEST(Animator, AnEventWithoutReceiverIsReportedOnce) {
    AnimRig r;
    LogCapture log;
    r.Clip("L", R"(<event time="0.5" function="Nobody"/>)", "length=\"1\" wrap=\"Loop\"");
    r.Animate(R"(<animator><layer><state name="L" clip="L"/></layer></animator>)");
    r.Step(30);
    int n = 0;
    for (auto& e : log.Entries()) n += e.text.find("\"Nobody\"") != std::string::npos;
    EXPECT_EQ(n, 1);
}

// The two clips disagree on both bones. The arm shows how the layers mix, and the hips show that
// the mask holds: Aim would lift them to 5, but they stay at the base's 1.
TEST(Animator, UpperLayerBlendsOverTheBaseOnItsMaskByItsWeight) {
    AnimRig r;
    r.Clip("Base", R"(<position bone="Hips" keys="0 0 1 0"/><rotation bone="LeftUpperArm" keys="0 10 0 0"/>)");
    r.Clip("Aim", R"(<position bone="Hips" keys="0 0 5 0"/><rotation bone="LeftUpperArm" keys="0 60 0 0"/>)");
    Animator* a = r.Animate(R"(<animator>
        <parameters><bool name="aim"/></parameters>
        <layer name="Body"><state name="Base" clip="Base"/></layer>
        <layer name="Arms" weight="1" mask="LeftUpperArm">
          <state name="Down"><transition to="Aim"><if param="aim"/></transition></state>
          <state name="Aim" clip="Aim"><transition to="Down"><ifNot param="aim"/></transition></state>
        </layer></animator>)");
    r.Step(2);
    EXPECT_NEAR(PitchOf(r.arm->localRotation()), 10, 0.01f) << "an empty state lets the base show";
    a->SetBool("aim", true);
    r.Step(2);
    EXPECT_NEAR(PitchOf(r.arm->localRotation()), 60, 0.01f);
    EXPECT_NEAR(r.hips->localPosition().y, 1, 1e-6f) << "outside the mask";
    int arms = a->GetLayerIndex("Arms");
    ASSERT_EQ(arms, 1);
    // Half weight lies midway between the base's 10 degrees and Aim's 60: 10 + 0.5 * 50 = 35.
    a->SetLayerWeight(arms, 0.5f);
    r.Step(1);
    EXPECT_NEAR(PitchOf(r.arm->localRotation()), 35, 0.01f);
    // The call is ignored for layer 0, as the weight of 1 read at the end confirms.
    a->SetLayerWeight(0, 0);  // the base always plays fully
    a->SetLayerWeight(arms, 0);
    r.Step(1);
    EXPECT_NEAR(PitchOf(r.arm->localRotation()), 10, 0.01f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1);
}

// The thresholds 0, 1 and 5 are spaced unevenly on purpose: weights must come from the distance
// between the two neighbours. The clips also differ in length, so keeping them in step means
// sharing normalized time, not seconds.
TEST(Animator, BlendByAFloatWeighsNeighbouringClipsAndKeepsThemInStep) {
    AnimRig r;
    EventLog* ev = r.root->AddComponent<EventLog>();
    r.Clip("Idle", R"(<position bone="Hips" keys="0 0 1 0"/>)", "length=\"2\" wrap=\"Loop\"");
    r.Clip("Walk", R"(<position bone="Hips" keys="0 0 0 0; 1 0 1 0"/><event time="0.5" function="Step" int="7"/>)",
           "length=\"1\" wrap=\"Loop\"");
    r.Clip("Run", R"(<position bone="Hips" keys="0 0 3 0"/><event time="0.1" function="Step" int="9"/>)",
           "length=\"0.5\" wrap=\"Loop\"");
    Animator* a = r.Animate(R"(<animator>
        <parameters><float name="up"/></parameters>
        <layer><state name="Move" blend="up">
          <clip name="Idle" threshold="0"/><clip name="Walk" threshold="1"/><clip name="Run" threshold="5"/>
        </state></layer></animator>)");
    // Outside the thresholds the nearest clip plays alone: -1 gives Idle's height 1 and 9 gives
    // Run's 3. Between them, 0.5 mixes Idle and Walk to 0.75, and 3 is midway from 1 to 5, which
    // mixes Walk's 0.5 and Run's 3 to 1.75.
    struct Case {
        float up, y;
    } cases[] = {{-1, 1}, {0, 1}, {0.5f, 0.5f * 1 + 0.5f * 0.5f}, {3, 0.5f * 0.5f + 0.5f * 3}, {9, 3}};
    a->SetFloat("up", 0);
    r.Step(1);
    for (const Case& k : cases) {
        a->SetFloat("up", k.up);
        a->Play("Move", 0, 0.5f);  // Walk at 0.5 s (height 0.5); Idle and Run hold one height
        // A step of zero length applies the new parameter and the Play without moving time, so
        // Walk is sampled at exactly 0.5.
        r.Step(1, 0);
        EXPECT_NEAR(r.hips->localPosition().y, k.y, 1e-5f) << "up " << k.up;
    }
    // Halfway between walk and run a pass lasts 0.75 s; the events are the stronger clip's only.
    a->SetFloat("up", 2);  // walk 0.75, run 0.25
    a->Play("Move");
    // Whatever the cases above fired is dropped, so only the run that follows counts.
    ev->calls.clear();
    r.Step(1, 0);
    r.Step(8);  // walk 0 -> 0.57 s passes its event, run 0 -> 0.29 s would pass its own
    // Eight frames are 0.5 s, and 0.5 / 0.875 is about 0.571 of a pass. Walk's event at 0.5 of its
    // length and Run's at 0.2 are both behind that point, so only the weights keep Run's call out.
    EXPECT_NEAR(a->NormalizedTime(), 8.0f / 16 / (0.75f * 1 + 0.25f * 0.5f), 1e-4f);
    EXPECT_EQ(ev->calls, (std::vector<std::string>{"Step 7"}));
}

// "jmup" is used six times in the loop, by the setter and the getter, and still gives a single
// message. Asking for a missing bool returns false.
TEST(Animator, UnknownParametersAreLoggedOncePerNameAndChangeNothing) {
    AnimRig r;
    TwoPoses(r);
    LogCapture log;
    Animator* a = r.Animate(R"(<animator><parameters><bool name="jump"/><float name="up"/></parameters>
        <layer><state name="A" clip="A"/></layer></animator>)");
    for (int i = 0; i < 3; ++i) {
        a->SetBool("jmup", true);
        a->SetFloat("jump", 2);  // a bool, not a float
        a->SetInteger("up", 1);
        EXPECT_FALSE(a->GetBool("jmup"));
    }
    // up has the right kind here, so this call gets as far as the value, and the NaN itself is
    // what is turned away. The earlier SetInteger on it was refused for its kind.
    a->SetFloat("up", std::nanf(""));
    EXPECT_EQ(a->GetFloat("up"), 0) << "no NaN gets in";
    EXPECT_FALSE(a->GetBool("jump"));
    int unknown = 0, kind = 0;
    for (auto& e : log.Entries()) {
        unknown += e.text.find("no parameter \"jmup\"") != std::string::npos;
        kind += e.text.find("\"jump\" is of another kind") != std::string::npos;
    }
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(log.Contains("\"up\" is of another kind"));
}

TEST(Animator, DisablingFreezesAndEnablingRestartsInTheDefaultStateWithTheParametersKept) {
    AnimRig r;
    TwoPoses(r);
    Animator* a = r.Animate(R"(<animator>
        <parameters><bool name="b"/><int name="n"/></parameters>
        <layer default="A">
          <state name="A" clip="A"><transition to="B"><if param="b"/></transition></state>
          <state name="B" clip="B"/>
        </layer></animator>)");
    a->SetBool("b", true);
    a->SetInteger("n", 4);
    r.Step(3);
    ASSERT_EQ(a->CurrentStateName(), "B");
    float nt = a->NormalizedTime();
    a->SetEnabled(false);
    r.Step(3);
    EXPECT_FLOAT_EQ(a->NormalizedTime(), nt);
    // Moves the bone by hand to a height neither clip has, so any write by the disabled animator
    // would be visible.
    r.hips->SetLocalPosition({0, 7, 0});
    r.Step(1);
    EXPECT_FLOAT_EQ(r.hips->localPosition().y, 7) << "a disabled animator writes nothing";
    // Parameters survive the restart, so b has to be cleared first. Left true, it would soon send
    // A on to B and hide which state the restart began in.
    a->SetBool("b", false);
    a->SetEnabled(true);
    r.Step(1);
    EXPECT_EQ(a->CurrentStateName(), "A");
    EXPECT_EQ(a->GetInteger("n"), 4);
    a->Play("B", 0, 0.5f);
    // Zero time again, so the start point given to Play is read back unchanged.
    r.Step(1, 0);
    EXPECT_EQ(a->CurrentStateName(), "B");
    EXPECT_FLOAT_EQ(a->NormalizedTime(), 0.5f);
}

// Loading goes on past each error and drops just the faulty piece. The text packs many kinds of
// mistakes around one sound transition, so the counts below show what is kept as well as what is
// reported.
TEST(Animator, BadStateMachineTextIsReportedAndTheRestPlays) {
    AnimRig r;
    TwoPoses(r);
    std::vector<std::string> errors;
    auto c = r.Controller(R"(<animator>
        <parameters><bool name="b"/><bool name="b"/><vector name="v"/><float name="f" value="x"/></parameters>
        <layer name="L" default="Nowhere">
          <state name="A" clip="A" speed="fast">
            <transition to="B"/>
            <transition to="Z"><if param="b"/></transition>
            <transition to="B"><if param="missing"/></transition>
            <transition to="B"><greater param="b" value="1"/></transition>
            <transition to="B" exitTime="-1"/>
            <transition to="B"><if param="b"/></transition>
            <behaviour type="NoSuchBehaviour"/>
            <behaviour type="RecordingBehaviour" colour="red"/>
          </state>
          <state name="B" clip="Missing"/>
          <state name="A"/>
        </layer>
        <layer name="Empty"/>
      </animator>)",
                            &errors);
    ASSERT_TRUE(c);
    // The messages are joined so each part can be looked for without depending on their order, and
    // so a failure prints all of them.
    std::string all;
    for (auto& e : errors) all += e + "\n";
    for (const char* part : {"a second parameter of that name", "<vector name=\"v\">", "<float name=\"f\">: field \"value\"",
                             "field \"default\"", "<state name=\"A\">: field \"speed\"", "neither conditions nor an exit time",
                             "no state \"Z\"", "no parameter \"missing\"", "comparisons test floats and ints",
                             "field \"exitTime\"", "unknown state behaviour type", "field \"colour\"",
                             "missing clip \"Missing\"", "a second state of that name", "<layer name=\"Empty\">: no states"})
        EXPECT_NE(all.find(part), std::string::npos) << part << "\nin:\n" << all;
    // The empty layer and the second A are gone. B stays although its clip is missing, so the
    // transition to it still has a target.
    ASSERT_EQ(c->layers.size(), 1u);
    ASSERT_EQ(c->layers[0].states.size(), 2u);
    ASSERT_EQ(c->layers[0].states[0].transitions.size(), 1u) << "only the sound transition is kept";
    // The controller was built separately to collect its errors, so the animator is added and
    // given it by hand.
    Animator* a = r.root->AddComponent<Animator>();
    a->SetController(c);
    a->SetBool("b", true);
    r.Step(2);
    EXPECT_EQ(a->CurrentStateName(), "B");
}

// An event handler that destroys and deactivates animated objects in the middle of the pass.
struct Wrecker : Component {
    Ref<SceneObject> victim;
    void OnCreate() override {
        Calls().Add("Step", [this] {
            // A victim that is unset or already gone gives null and is skipped. The handler then
            // deactivates its own object, whose animator is the one firing the event at that
            // moment.
            if (SceneObject* v = victim.get()) object()->world()->Destroy(v);
            object()->SetActive(false);
        });
    }
};

TEST(Animator, HandlersThatDestroyAndDeactivateDuringThePassAreSafe) {
    AnimRig r;
    r.Clip("L", R"(<rotation path="LeftUpperArm" keys="0 0 0 0; 1 40 0 0"/><event time="0.2" function="Step"/>)",
           "length=\"1\" wrap=\"Loop\"");
    const char* sm = R"(<animator><layer><state name="L" clip="L"/></layer></animator>)";
    std::vector<SceneObject*> people;
    for (int i = 0; i < 4; ++i) {
        SceneObject* p = r.world().CreateObject("P" + std::to_string(i));
        r.world().CreateObject("LeftUpperArm", p->transform());
        r.Animate(sm, p);
        people.push_back(p);
    }
    people[0]->AddComponent<Wrecker>()->victim = people[1];
    people[2]->AddComponent<Wrecker>()->victim = people[3];
    r.Step(5);
    EXPECT_FALSE(people[0]->activeSelf());
    EXPECT_FALSE(people[2]->activeSelf());
    // Two objects were destroyed and two deactivated, so the list of active animators must have
    // let go of all four.
    EXPECT_TRUE(Animator::Active().empty());
}

// The values in <set> replace the controller's defaults for this animator. Each setting stands
// alone: the bad "lots" and the unknown "zz" are logged, and the good ones around them still
// apply.
TEST(Animator, ContentGivesAnAnimatorItsOwnStartValues) {
    AnimRig r;
    TwoPoses(r);
    // Registering the controller under a name is what lets the object's text refer to it by
    // controller="TestStart".
    Assets::Add<AnimatorController>("TestStart", r.Controller(R"(<animator>
        <parameters><float name="up" value="2"/><int name="n" value="1"/><bool name="b"/><bool name="c" value="true"/></parameters>
        <layer><state name="A" clip="A"/></layer></animator>)"));
    LogCapture log;
    SceneObject* t = Content::TemplateFromText(r.world(), R"(<object name="Starter">
        <Animator controller="TestStart"><parameters>
          <set name="up" value="1.5"/><set name="b" value="true"/><set name="c" value="false"/>
          <set name="n" value="lots"/><set name="zz" value="1"/>
        </parameters></Animator></object>)", "Starter");
    Animator* a = r.world().Clone(t)->GetComponent<Animator>();
    EXPECT_FLOAT_EQ(a->GetFloat("up"), 1.5f);
    EXPECT_TRUE(a->GetBool("b"));
    EXPECT_FALSE(a->GetBool("c"));
    EXPECT_EQ(a->GetInteger("n"), 1) << "a bad value keeps the state machine's own";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "parameter \"n\": bad value \"lots\""));
    EXPECT_TRUE(log.Contains("no parameter \"zz\""));
}

// Both clones share one controller asset. Setting b on the first must not move the second, so
// parameters and current state have to belong to each animator.
TEST(Animator, ClonesPlayOnTheirOwnAndTemplatesNever) {
    AnimRig r;
    TwoPoses(r);
    Assets::Add<AnimatorController>("TestWalker", r.Controller(R"(<animator><parameters><bool name="b"/></parameters><layer>
        <state name="A" clip="A"><transition to="B"><if param="b"/></transition></state><state name="B" clip="B"/>
      </layer></animator>)"));
    SceneObject* tpl = Content::TemplateFromText(r.world(), R"(<object name="Walker">
        <Skeleton/><Animator controller="TestWalker" cullingMode="AlwaysAnimate"/><object name="Hips"/>
      </object>)", "Walker");
    ASSERT_TRUE(tpl);
    SceneObject* c1 = r.world().Clone(tpl);
    SceneObject* c2 = r.world().Clone(tpl);
    c1->GetComponent<Animator>()->SetBool("b", true);
    r.Step(3);
    EXPECT_EQ(c1->GetComponent<Animator>()->CurrentStateName(), "B");
    EXPECT_EQ(c2->GetComponent<Animator>()->CurrentStateName(), "A");
    EXPECT_NEAR(c1->transform()->Find("Hips")->localPosition().y, 1, 1e-6f);
    EXPECT_NEAR(c2->transform()->Find("Hips")->localPosition().y, 0, 1e-6f);
    // The template exists in the same world through all three steps, yet its animator must not
    // have been evaluated once.
    EXPECT_EQ(tpl->GetComponent<Animator>()->evaluations(), 0);
}

}  // namespace
