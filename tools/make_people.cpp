// Writes the people of the demo world and the animations of the game's content:
//   content/templates/Person.xml         the character: body, capsule, skeleton, ragdoll bones,
//                                        animator, skinned body
//   content/animators/*.xml              state machines (person, car door, garage door, race
//                                        start and finish, the demo's ring and drop)
//   content/animations/*.xml             their clips
//   content/templates/CarDoorAnim.xml, GarageDoor.xml, RaceStart.xml, RaceFinish.xml
//   content/materials/Person*.xml, content/textures/Person*.png
//   content/scenes/AnimationDemo.scene.xml
// Everything is built from the rig of platform/mesh/Humanoid.h. The output is committed; run it
// after a change (build/rel/make_people from the repository root). `make_people --check` writes
// nothing and fails when a committed file differs from what it would write (ctest runs that).
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Content.h"
#include "platform/core/FloatText.h"
#include "platform/core/Math.h"
#include "platform/mesh/Humanoid.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

using namespace eng;

namespace {

// ---- output ------------------------------------------------------------------------------------

struct Output {
    // main opens this path as it stands, relative to the working directory, which is why the tool
    // has to run from the repository root.
    std::string path;  // below the repository root
    std::string text;
    int w = 0, h = 0;
    // An empty vector is what marks an entry as text: Same and main both test px.empty() to choose
    // between the text and the PNG handling, so a picture must have at least one pixel.
    std::vector<Color32> px;  // a PNG when not empty
};
// The builders only append here and touch no file. main walks the list once they are all done, and
// so writing and `--check` see the same data in the same order.
std::vector<Output> g_out;

// The text is taken by value and moved into the list. The four remaining fields are filled by
// position, so a change to the order of fields in Output has to be carried over here and in
// WritePng.
void WriteText(const std::string& path, std::string text) { g_out.push_back({path, std::move(text), 0, 0, {}}); }
void WritePng(const std::string& path, int w, int h, std::vector<Color32> px) {
    g_out.push_back({path, "", w, h, std::move(px)});
}

// Numbers with a fixed number of decimals at most (written in the C locale, trailing zeros
// dropped), so the files do not depend on the last bit of a sine.
std::string F(float v, float step = 0.001f) {
    // The step only picks the number of decimals: 0.1 or more gives one, 0.01 two, 0.001 three and
    // anything finer four. The value is rounded to that many decimals, not to a multiple of step.
    // F(0.25f) prints "0.250" and ends as "0.25"; F(3) prints "3.000" and ends as "3".
    int decimals = step >= 0.1f ? 1 : step >= 0.01f ? 2 : step >= 0.001f ? 3 : 4;
    // Room enough for any finite float: the largest has 39 digits before the point, to which a
    // sign, the point, four decimals and the closing zero are added.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, double(v));
    std::string t = buf;
    // Zeros may be dropped only behind a decimal point. Without this test a text such as "10"
    // would lose a digit that counts.
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        // Once the zeros are gone a whole number ends in a bare point, as in "3.", and that goes
        // as well.
        if (t.back() == '.') t.pop_back();
    }
    // A tiny negative value such as -0.0004 prints as "-0.000" and is cut to "-0". Writing it as
    // "0" keeps a sign that means nothing out of the files, and lets WriteClip see it as equal to
    // a true zero.
    if (t == "-0") t = "0";
    return t;
}
// Three numbers with single spaces between them, the form of positions, rotations and key values
// throughout the written XML.
std::string V3(Vec3 v, float step = 0.001f) { return F(v.x, step) + " " + F(v.y, step) + " " + F(v.z, step); }

// ---- poses and clips ---------------------------------------------------------------------------

const std::vector<Humanoid::Bone> kRig = Humanoid::Rig();
// Reads kRig, which must therefore stay defined above it: globals of one source file are
// initialised from top to bottom. Bone 0 is taken to be the hips here, and PersonXml starts the
// bone tree from it too.
const float kHipsY = Humanoid::BindPosition(kRig, 0).y;

// A pose names only the bones it turns. One that is missing counts as zero rotation, both when
// poses are blended and when a clip is written.
struct Pose {
    std::map<std::string, Vec3> rot;  // Euler degrees by bone
    // A position and not an offset: standing is kHipsY, so a pose that lowers the body has to
    // subtract from kHipsY or set a height of its own.
    Vec3 hips{0, kHipsY, 0};
    // Looking up a bone that is not there yet adds it with zero rotation. This works only on a
    // pose that can be changed; code holding a const Pose uses rot.find instead.
    Vec3& operator[](const std::string& bone) { return rot[bone]; }
};

// Arms hang a little away from the body with the elbows eased.
Pose Neutral() {
    Pose p;
    // Left and right mirror each other through the sign of z: minus spreads the left arm and plus
    // the right one. Most poses below keep to this when they set the arms again.
    p["LeftUpperArm"] = {0, 0, -6};
    p["RightUpperArm"] = {0, 0, 6};
    p["LeftLowerArm"] = {-8, 0, 0};
    p["RightLowerArm"] = {-8, 0, 0};
    return p;
}

// Blends over the union of both poses' bones, with zero standing in for a bone that one of them
// lacks. If a turns the spine by 30 and b does not mention it, t = 0.5 gives 15. Angles are mixed
// as plain Euler numbers, axis by axis, so the poses should stay on the same side of a full turn.
Pose Blend(const Pose& a, const Pose& b, float t) {
    Pose r;
    auto get = [](const Pose& p, const std::string& n) {
        auto it = p.rot.find(n);
        return it == p.rot.end() ? Vec3() : it->second;
    };
    for (auto& [n, v] : a.rot) r.rot[n] = Vec3::LerpUnclamped(v, get(b, n), t);
    // The loop above has already dealt with every bone that a holds. This one adds those found
    // only in b, growing from zero; without it they would be missing from the result.
    for (auto& [n, v] : b.rot)
        if (!a.rot.count(n)) r.rot[n] = Vec3::LerpUnclamped(Vec3(), v, t);
    r.hips = Vec3::LerpUnclamped(a.hips, b.hips, t);
    return r;
}
float Ease(float t) {
    // The curve is flat at both ends, so a movement starts and stops gently at each key of a
    // Track. 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5. The clamp keeps a time outside
    // the span from overshooting.
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}
// Poses at times, eased between them.
Pose Track(const std::vector<std::pair<float, Pose>>& keys, float t) {
    // The list must not be empty and its times must ascend. Before the first key and after the
    // last one the end poses hold.
    if (t <= keys.front().first) return keys.front().second;
    // Takes the first span whose end is not before t. By then t is known to lie after
    // keys[i].first, so the divisor is above zero. JumpStart at 0.2 s falls between 0.15 and 0.25:
    // the fraction is 0.5, Ease leaves it at 0.5, and the result is half crouch and half push-off.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (t <= keys[i + 1].first)
            return Blend(keys[i].second, keys[i + 1].second,
                         Ease((t - keys[i].first) / (keys[i + 1].first - keys[i].first)));
    return keys.back().second;
}

// Used twice, and both uses must agree: the arm clips write just these bones, and PersonAnimator
// joins the same names into the mask of the "Arms" layer.
const std::vector<std::string> kArmBones = {"LeftShoulder",  "LeftUpperArm",  "LeftLowerArm",  "LeftHand",
                                            "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand"};
// Names in the order of the rig, which is also the order of the rotation tracks in a whole-body
// clip.
std::vector<std::string> AllBones() {
    std::vector<std::string> v;
    for (auto& b : kRig) v.push_back(b.name);
    return v;
}

struct Event {
    float time;
    std::string function;
};

// The lambdas in PersonClips fill this by position, so the order of the fields is part of their
// calls: adding or moving one means changing loop, once and arms as well.
struct ClipSpec {
    std::string name;
    float length = 1;
    bool loop = false;
    // This counts the intervals, so 12 gives 13 samples. It divides the length in WriteClip and
    // must not be zero.
    int keys = 12;                   // keys over the length (a loop's last equals its first)
    std::function<Pose(float)> pose;  // t in seconds
    // The list decides, not the pose: a bone the pose turns but the list lacks is dropped, and a
    // listed bone the pose leaves out is written as zero.
    std::vector<std::string> bones;  // the bones it drives
    // False for the arm clips, so that they hold no track that would move the whole body.
    bool hips = true;                // it drives the hips' position too
    std::vector<Event> events;
};

// Samples the pose function at even steps and turns the samples into one rotation track per listed
// bone, then the hips' position and the events. The file gets only these samples; the poses and
// easing behind them are not stored.
void WriteClip(const ClipSpec& c) {
    std::vector<float> times;
    // The end is included: a 3 s clip with 12 keys is sampled at 0, 0.25, 0.5 and so on up to 3.
    for (int k = 0; k <= c.keys; ++k) times.push_back(c.length * float(k) / float(c.keys));
    std::vector<Pose> poses;
    // A loop takes its last sample from time 0 instead of from the end, so that it closes on its
    // first pose even where a sine at a full turn comes out a hair off zero.
    for (float t : times) poses.push_back(c.pose(c.loop && t >= c.length ? 0 : t));
    std::string x = "<clip length=\"" + F(c.length) + "\" wrap=\"" + (c.loop ? "Loop" : "Clamp") + "\">\n";
    // A value that never changes is one key.
    auto keys = [&](const std::vector<std::string>& values) {
        // Compares the printed texts and not the floats, so a wobble too small to show in the file
        // still counts as standing still.
        bool still = true;
        for (const std::string& v : values) still = still && v == values.front();
        std::string k;
        // Each key is its time followed by the value, and "; " parts the keys. When nothing moves,
        // only the first sample at time 0 is written.
        for (size_t i = 0; i < (still ? 1 : values.size()); ++i) k += (i ? "; " : "") + F(times[i]) + " " + values[i];
        return k;
    };
    for (const std::string& b : c.bones) {
        std::vector<std::string> values;
        for (const Pose& p : poses) {
            auto it = p.rot.find(b);
            // Angles get two decimals, a hundredth of a degree, while the hips' position below
            // keeps F's default of three.
            values.push_back(V3(it == p.rot.end() ? Vec3() : it->second, 0.01f));
        }
        x += "  <rotation bone=\"" + b + "\" keys=\"" + keys(values) + "\"/>\n";
    }
    if (c.hips) {
        std::vector<std::string> values;
        for (const Pose& p : poses) values.push_back(V3(p.hips));
        x += "  <position bone=\"Hips\" keys=\"" + keys(values) + "\"/>\n";
    }
    for (const Event& e : c.events) x += "  <event time=\"" + F(e.time) + "\" function=\"" + e.function + "\"/>\n";
    x += "</clip>\n";
    WriteText("content/animations/" + c.name + ".xml", x);
}

// Legs and arms of a gait at phase p (radians): swing amplitudes, knee bend, arm bend.
Pose Gait(float p, float legSwing, float knee, float armSwing, float elbow, float lean, float bob) {
    // The swings, bends and the lean are in degrees, bob is a length like the hips' height. One
    // turn of p is a full cycle of two steps. Each limb is set again below, so of Neutral only the
    // standing hips remain, and the last lines change those too.
    Pose q = Neutral();
    float s = std::sin(p), c = std::cos(p);
    // The left leg goes forward (negative pitch) while sin p > 0; the right one half a cycle later.
    for (int side = 0; side < 2; ++side) {
        // The right side uses the negated sine and cosine, which is the same curve half a cycle
        // later. Below, ss says how far forward the leg is and cc whether it is on its way
        // forward.
        float ss = side ? -s : s, cc = side ? -c : c;
        std::string L = side ? "Right" : "Left";
        // Half of the lean is taken off the thigh's pitch, the opposite way to the lean that the
        // hips and trunk receive below. In Walk the foremost left leg stands at -26 - 1.5 = -27.5.
        float hip = -legSwing * ss - lean * 0.5f;
        // The knee folds only while the leg travels forward (cc above zero) and keeps 4 degrees
        // otherwise. In Walk it peaks at 4 + 38 = 42 as the legs pass each other. The max is
        // needed because a negative number raised to 1.4 is not a number.
        float bend = 4 + knee * std::pow(std::max(0.0f, cc), 1.4f);
        q[L + "UpperLeg"] = {hip, 0, 0};
        q[L + "LowerLeg"] = {bend, 0, 0};
        // Takes back half of the pitch that thigh and shin add up to, plus a constant 4. With the
        // walk's thigh at -1.5 and knee at 42 the foot is at -20.25 + 4 = -16.25.
        q[L + "Foot"] = {-0.5f * (hip + bend) + 4, 0, 0};
        // The arm swings against the leg of its side.
        q[L + "UpperArm"] = {armSwing * ss, 0, side ? 6.0f : -6.0f};
        // The elbow bends further while its arm is in front, which is when ss is negative: in Walk
        // from 14 up to 14 + 5.5 = 19.5 degrees.
        q[L + "LowerArm"] = {-elbow - 0.25f * armSwing * std::max(0.0f, -ss), 0, 0};
    }
    // The lean is shared out as 0.3, 0.5 and 0.2 over hips, spine and chest, which adds up to the
    // whole, and the head turns 0.6 of it back. Run's 16 become 4.8, 8, 3.2 and -9.6. Spine and
    // chest also turn against the yaw of the hips.
    q["Hips"] = {lean * 0.3f, 5 * s, 0};
    q["Spine"] = {lean * 0.5f, -4 * s, 0};
    q["Chest"] = {lean * 0.2f, -3 * s, 0};
    q["Head"] = {-lean * 0.6f, 1.5f * s, 0};
    // The squared sine dips twice in a cycle, once for each step: the body is lowest when the legs
    // are furthest apart and highest when they pass.
    q.hips.y = kHipsY - bob * s * s;
    return q;
}

// A car's door point ("Enter_Left") lies beside the driver's door, at the height where the sitting
// pose's hips rest on the seat; the driver's seat is this far to the right of it. The person
// walks up to the point, and the car clips carry the hips across into the seat and back out.
constexpr float kCarSeatX = 0.8f;

// breath is added to the spine's pitch in degrees. By default the hips are kCarSeatX to the side
// of the object's origin, so whoever shows this pose without a car has to shift the person to make
// up for it, as the bench sitter in Demo does.
Pose Sitting(float breath = 0, float seatX = kCarSeatX) {
    Pose q = Neutral();
    q.hips = {seatX, 0.5f, -0.05f};
    q["Spine"] = {-6 + breath, 0, 0};
    for (std::string L : {"Left", "Right"}) {
        // Thigh, shin and foot add up to zero (-88 + 82 + 6), which leaves the sole level. Change
        // one of them and another has to take up the difference.
        q[L + "UpperLeg"] = {-88, 0, L == "Left" ? -3.0f : 3.0f};
        q[L + "LowerLeg"] = {82, 0, 0};
        q[L + "Foot"] = {6, 0, 0};
        // The sideways signs are the reverse of Neutral's: here the arms turn inward to the front
        // instead of hanging away from the body.
        q[L + "UpperArm"] = {-38, 0, L == "Left" ? 6.0f : -6.0f};
        q[L + "LowerArm"] = {-52, 0, 0};
    }
    return q;
}

Pose Crouch(float depth) {  // depth 0 standing .. 1 deep crouch
    Pose q = Neutral();
    // The drop of the hips and the fold of the legs both grow with depth. The pitches -70, 115 and
    // -45 add up to zero, so the feet stay level at any depth. Crouch(0.45) lowers the hips by
    // 0.144 and bends the knees by 51.75 degrees.
    q.hips.y = kHipsY - 0.32f * depth;
    for (std::string L : {"Left", "Right"}) {
        q[L + "UpperLeg"] = {-70 * depth, 0, 0};
        q[L + "LowerLeg"] = {115 * depth, 0, 0};
        q[L + "Foot"] = {-45 * depth, 0, 0};
    }
    q["Spine"] = {30 * depth, 0, 0};
    q["Head"] = {-18 * depth, 0, 0};
    return q;
}

// Writes the clips that PersonAnimator refers to by name; a clip renamed here must be renamed
// there too. The order of the calls matters only where a pose or helper is used again further
// down.
void PersonClips() {
    const auto all = AllBones();
    auto loop = [&](std::string name, float len, int keys, std::function<Pose(float)> fn) {
        // Whole-body clips list each bone of the rig and the hips, so a bone that their poses
        // leave out is stated as zero in the file.
        WriteClip({name, len, true, keys, fn, all, true, {}});
    };
    auto once = [&](std::string name, float len, int keys, std::function<Pose(float)> fn) {
        WriteClip({name, len, false, keys, fn, all, true, {}});
    };
    loop("Idle", 3, 12, [](float t) {
        Pose q = Neutral();
        // One breath in the clip's 3 s. Any sine in a loop has to return to its starting value at
        // the clip's length, or the loop would jump.
        float b = std::sin(2 * kPi * t / 3);
        q["Chest"] = {1.5f * b, 0, 0};
        // The head's yaw is half a sine: it goes out to 6 degrees at 1.5 s and is back at zero at
        // 3 s, where the loop closes.
        q["Head"] = {-1 * b, 6 * std::sin(kPi * t / 3), 0};
        q["LeftUpperArm"] = {1.5f * b, 0, -6 - 1.5f * b};
        q["RightUpperArm"] = {1.5f * b, 0, 6 + 1.5f * b};
        // 1 + b runs from 0 to 2, so the hips sink by 0 to 0.008 and do not rise above the
        // standing height.
        q.hips.y = kHipsY - 0.004f * (1 + b);
        return q;
    });
    loop("Walk", 1.0f, 16, [](float t) { return Gait(2 * kPi * t, 26, 38, 22, 14, 3, 0.03f); });
    // Dividing by the clip's length makes the phase reach a full turn just as the clip ends. If
    // the 0.7 is changed, it has to change in both places.
    loop("Run", 0.7f, 14, [](float t) { return Gait(2 * kPi * t / 0.7f, 44, 85, 40, 80, 16, 0.05f); });

    Pose push = Neutral();
    // The push-off pose ends JumpStart and begins JumpAir, so the two clips meet in the same pose.
    // The hips are 0.02 above standing and the feet are tipped by 20 degrees.
    push.hips.y = kHipsY + 0.02f;
    push["LeftUpperArm"] = {-70, 0, -12};
    push["RightUpperArm"] = {-70, 0, 12};
    push["LeftFoot"] = push["RightFoot"] = {20, 0, 0};
    once("JumpStart", 0.25f, 5, [=](float t) { return Track({{0, Neutral()}, {0.15f, Crouch(0.45f)}, {0.25f, push}}, t); });
    Pose tuck = Crouch(0.2f);
    // Undoes the 0.064 by which Crouch(0.2) lowered the hips, so that in the air the legs fold and
    // the body is not pulled down. The slight bends of spine, head and feet remain from the
    // crouch.
    tuck.hips.y = kHipsY;
    tuck["LeftUpperLeg"] = {-40, 0, 0};
    tuck["RightUpperLeg"] = {-20, 0, 0};
    tuck["LeftLowerLeg"] = {70, 0, 0};
    tuck["RightLowerLeg"] = {45, 0, 0};
    tuck["LeftUpperArm"] = {-50, 0, -30};
    tuck["RightUpperArm"] = {-50, 0, 30};
    Pose reach = Neutral();
    reach["LeftUpperLeg"] = reach["RightUpperLeg"] = {-18, 0, 0};
    reach["LeftLowerLeg"] = reach["RightLowerLeg"] = {22, 0, 0};
    reach["LeftUpperArm"] = {-30, 0, -25};
    reach["RightUpperArm"] = {-30, 0, 25};
    // Begins with the push and ends with the legs reaching forward. JumpLand starts from a crouch
    // instead, and the blend time of the transition in PersonAnimator bridges the two.
    once("JumpAir", 0.6f, 6, [=](float t) { return Track({{0, push}, {0.3f, tuck}, {0.6f, reach}}, t); });
    once("JumpLand", 0.3f, 6, [=](float t) { return Track({{0, Crouch(0.4f)}, {0.3f, Neutral()}}, t); });

    loop("FlyDown", 1.0f, 8, [](float t) {
        Pose q = Neutral();
        // Sine and cosine together lead each arm round in a loop: the spread swings between 60 and
        // 90 degrees while the pitch goes 20 either way. The two arms pitch in opposite
        // directions, and so do the legs about their -10.
        float s = std::sin(2 * kPi * t), c = std::cos(2 * kPi * t);
        q["LeftUpperArm"] = {-20 * s, 0, -75 - 15 * c};
        q["RightUpperArm"] = {20 * s, 0, 75 + 15 * c};
        q["LeftLowerArm"] = q["RightLowerArm"] = {-30, 0, 0};
        q["LeftUpperLeg"] = {-25 * s - 10, 0, -8};
        q["RightUpperLeg"] = {25 * s - 10, 0, 8};
        q["LeftLowerLeg"] = q["RightLowerLeg"] = {35, 0, 0};
        q["Spine"] = {-10, 0, 0};
        q["Head"] = {-15, 0, 0};
        return q;
    });
    // sin(pi t) completes one period in the clip's 2 s, so the loop closes. The spine moves
    // between -7.2 and -4.8 degrees.
    loop("Sit", 2, 8, [](float t) { return Sitting(1.2f * std::sin(kPi * t)); });

    Pose duck = Crouch(0.25f);
    // Already 0.28 of the 0.8 towards the seat. Only the right leg gets angles of its own, since
    // the seat lies on that side; the left keeps the light crouch.
    duck.hips.x = 0.35f * kCarSeatX;
    duck["Spine"] = {28, -20, 0};
    duck["RightUpperLeg"] = {-65, 0, 0};
    duck["RightLowerLeg"] = {75, 0, 0};
    // The third key is 60% of the way from the duck to the seat, which puts the hips at 0.28 + 0.6
    // * 0.52 = 0.592. The clip moves the hips and not the person's object, so at the end the
    // object still stands at the door point.
    auto getIn = [=](float t) { return Track({{0, Neutral()}, {0.45f, duck}, {0.85f, Blend(duck, Sitting(), 0.6f)}, {1.2f, Sitting()}}, t); };
    once("GetInLeft", 1.2f, 12, getIn);
    // Getting in played backwards: time 0 is the seat and 1.2 is standing beside the door. Any
    // change to getIn shows in both clips; the 1.2 must stay equal to getIn's last key.
    once("GetOutLeft", 1.2f, 12, [=](float t) { return getIn(1.2f - t); });
    Pose dive = Neutral();
    // The dive starts from Neutral, but its hips stay over the seat's x, higher and further
    // forward. The clip ends in this pose and does not return to standing; the state's transition
    // to "Move" blends it out.
    dive.hips = {kCarSeatX, 0.8f, 0.2f};
    dive["Hips"] = {55, 0, 0};
    dive["LeftUpperArm"] = {-150, 0, -20};
    dive["RightUpperArm"] = {-150, 0, 20};
    dive["LeftLowerArm"] = dive["RightLowerArm"] = {-10, 0, 0};
    dive["Head"] = {-40, 0, 0};
    Pose brace = Sitting();
    brace["Spine"] = {25, 0, 0};
    brace["LeftUpperArm"] = {-110, 0, -15};
    brace["RightUpperArm"] = {-110, 0, 15};
    once("OutThroughWindscreen", 1.0f, 10, [=](float t) { return Track({{0, Sitting()}, {0.35f, brace}, {1.0f, dive}}, t); });

    // Standing up from lying on the back: sit up, pull the feet in, rise from a crouch.
    auto lying = [](float hipsPitch) {
        // The pitch is put on the hips, the root of the bones, so it lays the whole body down: -90
        // is on the back and 90 on the front. The hips are at 0.12, just above the ground.
        Pose q = Neutral();
        q.hips = {0, 0.12f, 0};
        q["Hips"] = {hipsPitch, 0, 0};
        q["LeftUpperArm"] = {0, 0, -12};
        q["RightUpperArm"] = {0, 0, 12};
        return q;
    };
    Pose sitUp = lying(-45);
    // Replaces the lying height and moves the hips back a little. The pitch of -45 is halfway
    // between lying and upright.
    sitUp.hips = {0, 0.15f, -0.05f};
    sitUp["LeftUpperLeg"] = sitUp["RightUpperLeg"] = {-45, 0, 0};
    sitUp["LeftLowerLeg"] = sitUp["RightLowerLeg"] = {25, 0, 0};
    sitUp["Spine"] = {20, 0, 0};
    sitUp["LeftUpperArm"] = {15, 0, -25};
    sitUp["RightUpperArm"] = {15, 0, 25};
    Pose feetIn = Crouch(1);
    // A full crouch places the hips 0.32 below standing; here they are set to a height of 0.32
    // instead, because the person is still sitting on the ground.
    feetIn.hips = {0, 0.32f, -0.1f};
    feetIn["Hips"] = {-10, 0, 0};
    feetIn["Spine"] = {40, 0, 0};
    feetIn["LeftUpperArm"] = {-40, 0, -10};
    feetIn["RightUpperArm"] = {-40, 0, 10};
    // 18 steps over 1.8 s put a sample at every 0.1 s, so each pose in the list lands on a sample
    // and reaches the file unchanged. Moving a key to a time such as 0.45 would lose its exact
    // pose.
    once("StandUpFaceUp", 1.8f, 18, [=](float t) {
        return Track({{0, lying(-90)}, {0.5f, sitUp}, {0.9f, feetIn}, {1.3f, Crouch(0.6f)}, {1.8f, Neutral()}}, t);
    });
    // From lying on the front: push up on the arms, kneel, rise.
    Pose flat = lying(90);
    // The upper arms point forward and the elbows are folded by 100 degrees. pushUp copies this
    // pose and opens the elbows to 10, while its hips go up from 0.12 to 0.32.
    flat["LeftUpperArm"] = {-90, 0, -35};
    flat["RightUpperArm"] = {-90, 0, 35};
    flat["LeftLowerArm"] = flat["RightLowerArm"] = {-100, 0, 0};
    Pose pushUp = flat;
    pushUp.hips = {0, 0.32f, 0};
    pushUp["Hips"] = {70, 0, 0};
    pushUp["LeftLowerArm"] = pushUp["RightLowerArm"] = {-10, 0, 0};
    pushUp["LeftUpperLeg"] = pushUp["RightUpperLeg"] = {-25, 0, 0};
    pushUp["LeftLowerLeg"] = pushUp["RightLowerLeg"] = {40, 0, 0};
    Pose kneel = Crouch(0.8f);
    // Sets height, tilt and knees anew. Thighs, feet, spine and head are still those of
    // Crouch(0.8).
    kneel.hips = {0, 0.5f, -0.15f};
    kneel["Hips"] = {20, 0, 0};
    kneel["LeftLowerLeg"] = kneel["RightLowerLeg"] = {100, 0, 0};
    once("StandUpFaceDown", 1.8f, 18, [=](float t) {
        return Track({{0, flat}, {0.6f, pushUp}, {1.0f, kneel}, {1.4f, Crouch(0.5f)}, {1.8f, Neutral()}}, t);
    });

    // Arms (the upper layer): only the shoulders, arms and hands.
    auto arms = [&](std::string name, float len, bool isLoop, int keys, std::function<Pose(float)> fn) {
        // These lists hold arm bones only, so what a pose says about the legs or the spine does
        // not reach the file.
        WriteClip({name, len, isLoop, keys, fn, kArmBones, false, {}});
    };
    auto guard = [] {
        // Starts from an empty pose and not from Neutral, as upper and lower arms are all set
        // here. Shoulders and hands are written as zero.
        Pose q;
        q["LeftUpperArm"] = {-45, 0, -12};
        q["LeftLowerArm"] = {-105, 0, 0};
        q["RightUpperArm"] = {-45, 0, 12};
        q["RightLowerArm"] = {-105, 0, 0};
        return q;
    };
    Pose wind = guard(), strike = guard();
    // Only the right arm changes in the next two poses; the left one keeps its guard through the
    // whole punch.
    wind["RightUpperArm"] = {-15, 0, 18};
    wind["RightLowerArm"] = {-125, 0, 0};
    // The elbow is almost straight, and the slight yaw and roll bring the fist in towards the
    // middle.
    strike["RightUpperArm"] = {-88, 8, -4};
    strike["RightLowerArm"] = {-6, 0, 0};
    arms("Punch", 0.6f, false, 12, [=](float t) { return Track({{0, guard()}, {0.12f, wind}, {0.25f, strike}, {0.6f, guard()}}, t); });
    auto pistol = [](float kick) {
        Pose q = Neutral();
        // The kick raises the stretched arm and bends it: with 12 the upper arm goes from -86 to
        // -98, the elbow from -4 to -22 and the hand to 6. The left arm stays as in Neutral.
        q["RightUpperArm"] = {-86 - kick, 0, -6};
        q["RightLowerArm"] = {-4 - kick * 1.5f, 0, 0};
        q["RightHand"] = {kick * 0.5f, 0, 0};
        return q;
    };
    // The pose ignores the time, so the samples are all alike and WriteClip reduces each track to
    // one key. The same holds for RifleHold and BombHold.
    arms("PistolHold", 1, true, 4, [=](float) { return pistol(0); });
    arms("PistolFire", 0.25f, false, 5, [=](float t) { return Track({{0, pistol(0)}, {0.05f, pistol(12)}, {0.25f, pistol(0)}}, t); });
    auto rifle = [](float kick) {
        Pose q;
        // Here the kick is added, not subtracted, and pulls both arms back together: 6 takes the
        // right upper arm from -38 to -32 and the left from -72 to -66.
        q["RightUpperArm"] = {-38 + kick, 0, 18};
        q["RightLowerArm"] = {-75, 0, 0};
        q["LeftUpperArm"] = {-72 + kick, -10, 8};
        q["LeftLowerArm"] = {-30, 0, 0};
        return q;
    };
    arms("RifleHold", 1, true, 4, [=](float) { return rifle(0); });
    // The samples are 0.05 s apart, so the peak at 0.04 is not stored. At 0.05 the return has
    // barely begun (Ease of 0.091 is 0.023), and the file has a kick of about 5.86 instead of 6.
    arms("RifleFire", 0.15f, false, 3, [=](float t) { return Track({{0, rifle(0)}, {0.04f, rifle(6)}, {0.15f, rifle(0)}}, t); });
    auto holdBomb = [] {
        Pose q = Neutral();
        q["RightUpperArm"] = {-30, 0, 8};
        q["RightLowerArm"] = {-65, 0, 0};
        return q;
    };
    Pose back = holdBomb(), over = holdBomb(), follow = holdBomb();
    // These three poses are copies of the hold with a new right arm: drawn back and out to the
    // side, brought up over the shoulder, then swung down in front.
    back["RightUpperArm"] = {40, 0, 45};
    back["RightLowerArm"] = {-95, 0, 0};
    over["RightUpperArm"] = {-145, 0, 10};
    over["RightLowerArm"] = {-20, 0, 0};
    follow["RightUpperArm"] = {-60, 0, -5};
    follow["RightLowerArm"] = {-30, 0, 0};
    arms("BombHold", 1, true, 4, [=](float) { return holdBomb(); });
    // 16 steps give a sample every 0.05 s, which meets each of the five key times. It starts and
    // ends in the holding pose, so it joins BombHold at both ends.
    arms("Throw", 0.8f, false, 16, [=](float t) {
        return Track({{0, holdBomb()}, {0.3f, back}, {0.5f, over}, {0.65f, follow}, {0.8f, holdBomb()}}, t);
    });
}

// ---- state machines ----------------------------------------------------------------------------

std::string Reset(const std::string& param) {
    // The element that sets a bool back to false, to be put inside a state. States that are
    // started by a bool carry it for that bool, so one request does not start them a second time.
    // PersonAnimator and Doors both use it.
    return "<behaviour type=\"RQ_AnimDisableParametr\" Param=\"" + param + "\" setVal=\"false\"/>";
}

void PersonAnimator() {
    // One long raw string, interrupted wherever a Reset is spliced in. The clip names must be
    // those that PersonClips writes, and Demo sets the parameters up, CarIn and FlyDown by name.
    // At 0, 1.1 and 5 the blend of "Move" is purely Idle, Walk or Run.
    std::string x = R"(<animator>
  <!-- The people: locomotion blended by "up" (0 standing, 1.1 walking, 5 running), jumps, falls,
       getting into and out of cars, being thrown out through the windscreen, standing up after a
       ragdoll, and an upper layer for the arms that hold, fire and throw weapons. One-shot bools
       are cleared by the states they start. -->
  <parameters>
    <float name="up"/>
    <bool name="jump"/> <bool name="FlyDown"/> <bool name="ForceIde"/>
    <bool name="CarEnter"/> <bool name="CarIn"/> <bool name="CarExit"/> <bool name="CarExit_Window"/>
    <int name="RagDoll_Up"/>
    <bool name="Gun"/> <bool name="Uzi"/> <bool name="Ak47"/> <bool name="Bomb"/> <bool name="Chainsaw"/>
    <bool name="Weapone_Down"/> <bool name="Weapone_Shot"/> <bool name="Arm_Shot"/>
  </parameters>
  <layer name="Body" default="Move">
    <state name="Move" blend="up">
      <clip name="Idle" threshold="0"/> <clip name="Walk" threshold="1.1"/> <clip name="Run" threshold="5"/>
      )" + Reset("ForceIde") + R"(
      <transition to="JumpStart" duration="0.1"><if param="jump"/></transition>
    </state>
    <state name="JumpStart" clip="JumpStart">
      )" + Reset("jump") + R"(
      <transition to="JumpAir" exitTime="1" duration="0.05"/>
    </state>
    <state name="JumpAir" clip="JumpAir">
      <behaviour type="RQ_AnimJump"/>
      <transition to="JumpLand" exitTime="1" duration="0.1"/>
    </state>
    <state name="JumpLand" clip="JumpLand"><transition to="Move" exitTime="1" duration="0.15"/></state>
    <state name="Fall" clip="FlyDown"><transition to="JumpLand" duration="0.1"><ifNot param="FlyDown"/></transition></state>
    <state name="GetIn" clip="GetInLeft">
      <behaviour type="RQ_AnimCar"/>
      )" + Reset("CarEnter") + " " + Reset("CarIn") + " " + Reset("CarExit") + R"(
      <transition to="Sit" exitTime="1" duration="0.1"/>
    </state>
    <state name="Sit" clip="Sit">
      )" + Reset("CarIn") + R"(
      <transition to="GetOut" duration="0.1"><if param="CarExit"/></transition>
    </state>
    <state name="GetOut" clip="GetOutLeft">
      <behaviour type="RQ_AnimCar"/>
      )" + Reset("CarEnter") + " " + Reset("CarIn") + " " + Reset("CarExit") + R"(
      <transition to="Move" exitTime="1" duration="0.15"/>
    </state>
    <state name="Windscreen" clip="OutThroughWindscreen">
      <behaviour type="RQ_AnimCar"/>
      )" + Reset("CarExit_Window") + " " + Reset("CarIn") + R"(
      <transition to="Move" exitTime="1" duration="0.2"/>
    </state>
    <state name="StandUpFaceUp" clip="StandUpFaceUp">
      <behaviour type="RQ_RagDollAnim"/>
      <transition to="Move" exitTime="1" duration="0.2"/>
    </state>
    <state name="StandUpFaceDown" clip="StandUpFaceDown">
      <behaviour type="RQ_RagDollAnim"/>
      <transition to="Move" exitTime="1" duration="0.2"/>
    </state>
    <any>
      <transition to="Windscreen" duration="0.1"><if param="CarExit_Window"/></transition>
      <transition to="GetIn" duration="0.1"><if param="CarEnter"/></transition>
      <transition to="Sit" duration="0" canTransitionToSelf="true"><if param="CarIn"/></transition>
      <transition to="StandUpFaceUp" duration="0.1"><equals param="RagDoll_Up" value="1"/></transition>
      <transition to="StandUpFaceDown" duration="0.1"><equals param="RagDoll_Up" value="-1"/></transition>
      <transition to="Move" duration="0" canTransitionToSelf="true"><if param="ForceIde"/></transition>
      <transition to="Fall" duration="0.2"><if param="FlyDown"/></transition>
    </any>
  </layer>
  <layer name="Arms" weight="1" mask=")";
    // Closes the mask attribute that the raw string above left open: the names joined by ";" with
    // none at the end.
    for (size_t i = 0; i < kArmBones.size(); ++i) x += (i ? ";" : "") + kArmBones[i];
    // "Empty" names no clip. Its two transitions to itself exist for the Resets: a Weapone_Down or
    // Weapone_Shot that comes while no weapon is held is used up here instead of waiting for the
    // next weapon.
    x += R"(" default="Empty">
    <state name="Empty">
      )" + Reset("Weapone_Down") + " " + Reset("Weapone_Shot") + R"(
      <transition to="Empty"><if param="Weapone_Down"/></transition>
      <transition to="Empty"><if param="Weapone_Shot"/></transition>
      <transition to="Punch" duration="0.05"><if param="Arm_Shot"/></transition>
      <transition to="Pistol" duration="0.15"><if param="Gun"/></transition>
      <transition to="Pistol" duration="0.15"><if param="Uzi"/></transition>
      <transition to="Rifle" duration="0.15"><if param="Ak47"/></transition>
      <transition to="Rifle" duration="0.15"><if param="Chainsaw"/></transition>
      <transition to="BombHold" duration="0.15"><if param="Bomb"/></transition>
    </state>
    <state name="Punch" clip="Punch">
      )" + Reset("Arm_Shot") + R"(
      <transition to="Empty" exitTime="1" duration="0.1"/>
    </state>
)";
    // One way of holding something, written out below as two states: holding it and using it.
    // Weapons that share a row look the same in the arms.
    struct Hold {
        // Serves both as the name of the state and as the target of transitions, so it must match
        // the states that "Empty" leads to in the text above.
        const char* name;
        const char* clip;
        const char* fire;
        const char* fireClip;
        // The parameters that select this hold. The hold's own state clears them, and the states
        // of the other holds use them to switch over to it.
        std::vector<const char*> bools;
    };
    const Hold holds[] = {{"Pistol", "PistolHold", "PistolFire", "PistolFire", {"Gun", "Uzi"}},
                          {"Rifle", "RifleHold", "RifleFire", "RifleFire", {"Ak47", "Chainsaw"}},
                          {"BombHold", "BombHold", "Throw", "Throw", {"Bomb"}}};
    // Leaving a weapon comes first: selecting another one deselects the old one in the same breath.
    auto leave = [&](const Hold& self) {
        // The text ends with a line break, as does every line added below, because the caller
        // appends the block as it is.
        std::string t = R"(      <transition to="Empty" duration="0.15"><if param="Weapone_Down"/></transition>
)";
        // The hold is recognised by its address, so self must be an element of holds and not a
        // copy; with a copy a weapon would get transitions to itself. For "Pistol" this gives
        // three lines: Ak47 and Chainsaw to "Rifle", Bomb to "BombHold".
        for (const Hold& h : holds)
            if (&h != &self)
                for (const char* b : h.bools)
                    t += std::string("      <transition to=\"") + h.name + "\" duration=\"0.15\"><if param=\"" + b + "\"/></transition>\n";
        return t;
    };
    for (const Hold& h : holds) {
        x += std::string("    <state name=\"") + h.name + "\" clip=\"" + h.clip + "\">\n      ";
        // All the bools of the row are cleared, whichever one led here: "Pistol" resets both Gun
        // and Uzi.
        for (const char* b : h.bools) x += Reset(b) + " ";
        // Put before the transition to the fire state, so that changing weapons is listed ahead of
        // shooting.
        x += "\n" + leave(h);
        x += std::string("      <transition to=\"") + h.fire + "\" duration=\"0.03\"><if param=\"Weapone_Shot\"/></transition>\n";
        x += "    </state>\n";
        // The fire state clears the shot that started it and has no transition for a new one. The
        // next shot begins only after the way back to the hold state at the end of the clip,
        // though putting the weapon down or changing it is possible from here too.
        x += std::string("    <state name=\"") + h.fire + "\" clip=\"" + h.fireClip + "\">\n      " + Reset("Weapone_Shot") + "\n";
        x += leave(h);
        x += std::string("      <transition to=\"") + h.name + "\" exitTime=\"1\" duration=\"0.05\"/>\n";
        x += "    </state>\n";
    }
    x += "  </layer>\n</animator>\n";
    WriteText("content/animators/Person.xml", x);
}

// ---- the character template --------------------------------------------------------------------

struct RagdollBone {
    // The rig's name of the bone. PersonXml compares it with each bone it writes; a name that
    // matches none would leave the body out without any message.
    std::string bone;
    // The eleven masses add up to 72: 37 for hips, spine and head, and 17.5 for each side's arm
    // and leg.
    float mass;
    std::string collider;  // the collider element
    std::string joint;     // the joint element (none for the hips)
};

std::vector<RagdollBone> RagdollBones(const std::string& root) {
    // Makes the full reference to another bone's object. The name is looked up in the rig and has
    // to exist there.
    auto path = [&](const std::string& b) { return root + Humanoid::BonePath(kRig, Humanoid::BoneIndex(kRig, b)); };
    // For joints that swing in two directions and twist about the bone. The angles are limits in
    // degrees.
    auto cone = [&](const std::string& to, const char* axis, float s1, float s2, float tw) {
        return "<ConeTwistJoint connectedBody=\"" + path(to) + "\" axis=\"" + axis + "\" swingAxis=\"0 0 1\" swing1=\"" +
               F(s1) + "\" swing2=\"" + F(s2) + "\" twist=\"" + F(tw) + "\"/>";
    };
    auto hinge = [&](const std::string& to, float lo, float hi) {
        // For elbows and knees, which turn about x only, the same axis as the pitch in the poses.
        return "<HingeJoint connectedBody=\"" + path(to) + "\" axis=\"1 0 0\" useLimits=\"true\" minAngle=\"" + F(lo) +
               "\" maxAngle=\"" + F(hi) + "\"/>";
    };
    auto capsule = [](float r, float h, float cy) {
        // The centre lies on the bone's own y axis. Limbs run downwards from their joint, so cy is
        // negative: the upper arm's 0.32 centred at -0.14 reaches from 0.02 above the joint to
        // 0.30 below it.
        return "<CapsuleCollider radius=\"" + F(r) + "\" height=\"" + F(h) + "\" center=\"0 " + F(cy) + " 0\"/>";
    };
    // Joints lead to the next bone that has a body, which need not be the parent in the rig: the
    // chest has none here, so head and upper arms hang on the spine. The hips have no joint, being
    // what the others are tied to in the end.
    std::vector<RagdollBone> v = {
        {"Hips", 12, "<BoxCollider size=\"0.3 0.2 0.22\" center=\"0 -0.05 0\"/>", ""},
        {"Spine", 20, "<BoxCollider size=\"0.34 0.38 0.22\" center=\"0 0.2 0\"/>", cone("Hips", "0 1 0", 30, 30, 20)},
        {"Head", 5, "<SphereCollider radius=\"0.11\" center=\"0 0.13 0.01\"/>", cone("Spine", "0 1 0", 40, 40, 45)},
    };
    for (std::string L : {"Left", "Right"}) {
        std::string ua = L + "UpperArm", la = L + "LowerArm", ul = L + "UpperLeg", ll = L + "LowerLeg";
        v.push_back({ua, 2.5f, capsule(0.055f, 0.32f, -0.14f), cone("Spine", "0 -1 0", 80, 80, 40)});
        // The elbow's range is -140 to 0 and the knee's 0 to 140, matching the poses, where elbows
        // bend with negative pitch and knees with positive.
        v.push_back({la, 2, capsule(0.045f, 0.4f, -0.17f), hinge(ua, -140, 0)});
        v.push_back({ul, 8, capsule(0.08f, 0.46f, -0.21f), cone("Hips", "0 -1 0", 70, 40, 20)});
        v.push_back({ll, 5, capsule(0.055f, 0.48f, -0.22f), hinge(ul, 0, 140)});
    }
    return v;
}

// One person: root components (given), skeleton, animator, skinned body and the bones; the
// ragdoll's bodies, colliders and joints on the bones when `ragdoll` is set. `root` is the path
// prefix of references ("" inside a template, "Ring/Walker 1/" in a scene).
std::string PersonXml(const std::string& name, const std::string& attrs, const std::string& rootComponents,
                      const std::string& animator, const std::string& root, bool ragdoll, const std::string& skin,
                      const std::string& indent, const std::string& hair = "PersonHair") {
    std::string in = indent + "  ";
    // attrs must begin with a space and rootComponents must be complete lines with their own
    // indent and line break, since both go in unchanged. The animator, by contrast, is one bare
    // element that gets its indent and line break below.
    std::string x = indent + "<object name=\"" + name + "\"" + attrs + ">\n" + rootComponents;
    // Ties every role to its object by path. The paths come from BonePath and must fit the nesting
    // written further down, so both are taken from kRig.
    x += in + "<Skeleton>\n" + in + "  <bones>\n";
    for (size_t b = 0; b < kRig.size(); ++b)
        x += in + "    <bone role=\"" + kRig[b].name + "\" transform=\"" + root + Humanoid::BonePath(kRig, int(b)) + "\"/>\n";
    x += in + "  </bones>\n" + in + "</Skeleton>\n";
    x += in + animator + "\n";
    x += in + "<object name=\"Body\" layer=\"Player\">\n";
    x += in + "  <MeshFilter mesh=\"humanoid 1.8\"/>\n";
    // The skin is the caller's choice: the templates pass "PersonSkin", the demo's people a fixed
    // outfit. The bones follow in the order of the rig.
    x += in + "  <SkinnedMeshRenderer materials=\"" + skin + ";PersonHead;" + hair + "\" bones=\"";
    for (size_t b = 0; b < kRig.size(); ++b) x += (b ? ";" : "") + root + Humanoid::BonePath(kRig, int(b));
    x += "\"/>\n" + in + "</object>\n";
    // Without the ragdoll the list is empty and the bones below come out as bare objects, which is
    // how the demo's people are made.
    auto rag = ragdoll ? RagdollBones(root) : std::vector<RagdollBone>{};
    // A std::function because the lambda calls itself for the children, which a lambda held in
    // auto cannot do by name. It appends to x and reads rag by reference, so it is of use only
    // inside this call.
    std::function<void(int, const std::string&)> bone = [&](int b, const std::string& ind) {
        // The position is relative to the parent bone, in keeping with the nesting. No rotation is
        // written, so the bones stand unrotated until a clip turns them.
        x += ind + "<object name=\"" + kRig[size_t(b)].name + "\" layer=\"RayCast\" pos=\"" + V3(kRig[size_t(b)].local) + "\">\n";
        for (const RagdollBone& r : rag)
            if (kRig[size_t(b)].name == r.bone) {
                // The bodies start out kinematic. The collider and, if there is one, the joint go
                // onto the same object as the body.
                x += ind + "  <Body mass=\"" + F(r.mass) + "\" isKinematic=\"true\"/>\n";
                x += ind + "  " + r.collider + "\n";
                if (!r.joint.empty()) x += ind + "  " + r.joint + "\n";
            }
        // Children are found by going through the whole rig for bones that name b as their parent,
        // and each is written inside b's element.
        for (size_t c = 0; c < kRig.size(); ++c)
            if (kRig[c].parent == b) bone(int(c), ind + "  ");
        x += ind + "</object>\n";
    };
    bone(0, in);
    x += indent + "</object>\n";
    return x;
}

// A person template: the same body and ragdoll with its own hair and set of outfits. The
// people's pool picks among them; the player's first character is "Person".
void PersonTemplate(const std::string& name, const std::string& hair, const std::string& outfits) {
    std::string in = "  ";
    // These are the root components that PersonXml inserts unchanged, so each line brings its own
    // indent. The hair's name appears here in HideMaterials and again in the materials of the
    // body; both come from the one argument and so cannot drift apart.
    std::string root = in + "<!-- 75 kg on a capsule that never tips over (the on-foot step reshapes it), the animated\n" + in +
                       "     skeleton, and a box or capsule, a body and a joint on each of the ragdoll's eleven\n" + in +
                       "     bones: kinematic on \"RayCast\" while animated. The capsule is frictionless, so that\n" + in +
                       "     walking off a ledge its round end slides off the edge instead of hanging on it. -->\n" + in +
                       "<Body mass=\"75\" neverSleep=\"true\" constraints=\"7\"/>\n" + in +
                       "<CapsuleCollider radius=\"0.3\" height=\"1.8\" center=\"0 0.9 0\" material=\"PersonBody\"/>\n" + in +
                       "<!-- The walking character (it adds its physics, car entering, ragdoll and footsteps), the\n" + in +
                       "     head the first-person view hides and a skin of its own for every person. -->\n" + in +
                       "<RQ_PlayerControl/>\n" + in + "<RQ_PlayerHead HideMaterials=\"PersonHead;" + hair + "\"/>\n" + in +
                       "<RQ_PlayerMaterial mat=\"PersonSkin\" textures=\"" + outfits + "\"/>\n";
    // The name is used for the file as well as for the object. The empty root makes the references
    // relative to the template itself.
    WriteText("content/templates/" + name + ".xml",
              PersonXml(name, " layer=\"Player\"", root, "<Animator controller=\"Person\" cullingMode=\"CullCompletely\"/>", "",
                        true, "PersonSkin", "", hair));
}

void PersonTemplates() {
    // The outfits are names of textures and the hair is the name of a material, all of them
    // written by Textures. A letter used here needs its row in the outfit table there.
    PersonTemplate("Person", "PersonHair", "PersonSkinA;PersonSkinB;PersonSkinC");
    PersonTemplate("PersonBlond", "PersonHairBlond", "PersonSkinD;PersonSkinE");
    PersonTemplate("PersonGrey", "PersonHairGrey", "PersonSkinF;PersonSkinG");
}

// ---- looks -------------------------------------------------------------------------------------

Color32 C(int r, int g, int b) { return Color32{uint8_t(r), uint8_t(g), uint8_t(b), 255}; }
Color32 Shade(Color32 c, int d) {
    // Clamped before it is narrowed to a byte; otherwise 250 + 10 would wrap round to 4. The three
    // channels move by the same amount, so the colour gets lighter or darker.
    auto k = [&](int v) { return uint8_t(std::clamp(v + d, 0, 255)); };
    return Color32{k(c.r), k(c.g), k(c.b), 255};
}

struct Outfit {
    // Used as the name of the texture file, of the material file and of the texture inside that
    // material.
    const char* name;
    Color32 trousers, shirt, stripe, skin, shoes;
    // When this is false the stripe colour is not used, and the table simply repeats the shirt's.
    bool stripes;
};

void Textures() {
    const Outfit outfits[] = {
        {"PersonSkinA", C(40, 52, 110), C(196, 36, 30), C(196, 36, 30), C(226, 178, 142), C(30, 24, 20), false},
        {"PersonSkinB", C(92, 64, 38), C(40, 150, 60), C(230, 210, 60), C(226, 178, 142), C(60, 40, 28), true},
        {"PersonSkinC", C(28, 28, 32), C(40, 90, 200), C(240, 200, 40), C(226, 178, 142), C(120, 24, 24), true},
        {"PersonSkinD", C(150, 140, 120), C(230, 230, 225), C(230, 230, 225), C(226, 178, 142), C(200, 200, 200), false},
        {"PersonSkinE", C(60, 80, 60), C(220, 120, 40), C(90, 60, 30), C(226, 178, 142), C(40, 30, 20), true},
        {"PersonSkinF", C(70, 70, 76), C(120, 40, 110), C(120, 40, 110), C(226, 178, 142), C(20, 20, 20), false},
        {"PersonSkinG", C(30, 40, 70), C(210, 200, 160), C(150, 40, 40), C(226, 178, 142), C(90, 60, 40), true},
    };
    const int W = 64, H = 64;
    for (const Outfit& o : outfits) {
        // The picture is four bands of 16 rows: trousers in rows 0 to 15, then shirt, skin and
        // shoes. The mesh has to map its parts to the same quarters of v.
        std::vector<Color32> px(size_t(W * H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Taken at the middle of the pixel, so no row falls on the border of a band: row
                // 15 is at 0.242 and row 16 at 0.258.
                float v = (float(y) + 0.5f) / float(H);
                // A little weave so the cloth is not flat paint.
                int grain = ((x * 7 + y * 13) % 5) - 2;
                Color32 c;
                // Every sixteenth column is darker by 14, at x = 0, 16, 32 and 48. On a striped
                // shirt the colour changes every three rows, and the skin gets half of the grain.
                if (v < 0.25f) c = Shade(o.trousers, grain + (x % 16 == 0 ? -14 : 0));  // seams down the legs
                else if (v < 0.5f) c = Shade(o.stripes && (y / 3) % 2 ? o.stripe : o.shirt, grain);
                else if (v < 0.75f) c = Shade(o.skin, grain / 2);
                else c = Shade(o.shoes, grain);
                px[size_t(y * W + x)] = c;
            }
        WritePng(std::string("content/textures/") + o.name + ".png", W, H, px);
    }
    // The face: skin, two eyes and brows, a mouth, around the head with the front at u 0.5.
    std::vector<Color32> face(size_t(W * H));
    // The same colour as the skin in every outfit. Change one without the other and the face no
    // longer matches the hands.
    Color32 skin = C(226, 178, 142);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float u = (float(x) + 0.5f) / float(W), v = (float(y) + 0.5f) / float(H);
            Color32 c = Shade(skin, ((x + y) % 3) - 1);
            // Tells whether the pixel's middle is inside an ellipse with the centre cu, cv and the
            // radii ru, rv. Later shapes paint over earlier ones.
            auto near = [&](float cu, float cv, float ru, float rv) {
                float du = (u - cu) / ru, dv = (v - cv) / rv;
                return du * du + dv * dv < 1;
            };
            // Each eye is painted as white, iris, then brow. The iris is only 0.008 * 64 = 0.51
            // pixels in radius across; it shows because the eye's centre, at 29.12 or 34.88, lies
            // 0.38 from the middle of a column. A small shift of the eyes could make it vanish.
            for (float side : {-1.0f, 1.0f}) {
                if (near(0.5f + side * 0.045f, 0.55f, 0.016f, 0.03f)) c = C(245, 245, 240);
                if (near(0.5f + side * 0.045f, 0.55f, 0.008f, 0.018f)) c = C(50, 60, 90);
                if (near(0.5f + side * 0.045f, 0.615f, 0.022f, 0.008f)) c = C(70, 45, 30);
            }
            if (near(0.5f, 0.4f, 0.035f, 0.01f)) c = C(160, 70, 70);
            face[size_t(y * W + x)] = c;
        }
    WritePng("content/textures/PersonFace.png", W, H, face);

    auto material = [](const char* name, const std::string& body) { WriteText(std::string("content/materials/") + name + ".xml", body); };
    // PersonSkinA is only the texture it starts with; the templates name this material in
    // RQ_PlayerMaterial along with the outfits to choose from.
    material("PersonSkin", R"(<material shader="Standard">
  <!-- The people's clothes and skin; each person gets its own copy with one of the PersonSkin textures. -->
  <color name="_Main" value="1 1 1 1"/>
  <texture name="_MainTex" value="PersonSkinA"/>
  <float name="_Gloss" value="0.15"/>
</material>
)");
    // One material per outfit for people who keep theirs (the demo's).
    for (const Outfit& o : outfits)
        material(o.name, std::string("<material shader=\"Standard\">\n  <color name=\"_Main\" value=\"1 1 1 1\"/>\n") +
                             "  <texture name=\"_MainTex\" value=\"" + o.name + "\"/>\n  <float name=\"_Gloss\" value=\"0.15\"/>\n" +
                             "</material>\n");
    material("PersonHead", R"(<material shader="Standard">
  <color name="_Main" value="1 1 1 1"/>
  <texture name="_MainTex" value="PersonFace"/>
  <float name="_Gloss" value="0.25"/>
</material>
)");
    material("PersonHair", R"(<material shader="Standard">
  <color name="_Main" value="0.2 0.13 0.08 1"/>
  <float name="_Gloss" value="0.35"/>
</material>
)");
    material("PersonHairBlond", R"(<material shader="Standard">
  <color name="_Main" value="0.78 0.64 0.36 1"/>
  <float name="_Gloss" value="0.35"/>
</material>
)");
    material("PersonHairGrey", R"(<material shader="Standard">
  <color name="_Main" value="0.55 0.55 0.56 1"/>
  <float name="_Gloss" value="0.3"/>
</material>
)");
}

// ---- doors and races ---------------------------------------------------------------------------

std::string Keys(const std::vector<std::pair<float, Vec3>>& k) {
    // Writes keys in the form WriteClip uses: a time, the value, and "; " between keys. {0, {}}
    // and {2, {0, 1.5, 0}} become "0 0 0 0; 2 0 1.5 0". The caller lists the times in order, as
    // nothing is sorted here.
    std::string s;
    for (size_t i = 0; i < k.size(); ++i) s += (i ? "; " : "") + F(k[i].first) + " " + V3(k[i].second);
    return s;
}
std::string Keys2(const std::vector<std::pair<float, Vec2>>& k) {
    // The same for values of two numbers, such as sizes and anchored positions.
    std::string s;
    for (size_t i = 0; i < k.size(); ++i) s += (i ? "; " : "") + F(k[i].first) + " " + F(k[i].second.x) + " " + F(k[i].second.y);
    return s;
}

void Doors() {
    // A car door swings out on its front hinge (a turn about y of the pivot "Door"), waits while the
    // person gets in or out, and swings shut.
    auto door = [](const char* name, float open, float shut) {
        // The clip runs on for 0.15 s after the door has shut. CarDoorEnter is 1.3 s long with its
        // events at 0.02, 1.1 and 1.3 s, CarDoorExit 1.5 s long with the last two at 1.3 and 1.5.
        std::string x = "<clip length=\"" + F(shut + 0.15f) + "\">\n";
        // Swings to 68 degrees in 0.35 s, creeps on to 70 until `open` and is back at zero at
        // `shut`. The times must therefore ascend: 0.35, then open, then shut.
        x += "  <rotation path=\"Door\" keys=\"" +
             Keys({{0, {}}, {0.35f, {0, 68, 0}}, {open, {0, 70, 0}}, {shut, {}}}) + "\"/>\n";
        x += "  <event time=\"0.02\" function=\"OpenDoor\"/>\n";
        x += "  <event time=\"" + F(shut - 0.05f) + "\" function=\"CloseDoor\"/>\n";
        // Placed at the very end of the clip, after the door is back in its frame.
        x += "  <event time=\"" + F(shut + 0.15f) + "\" function=\"CanDisable\"/>\n</clip>\n";
        WriteText(std::string("content/animations/") + name + ".xml", x);
    };
    door("CarDoorEnter", 0.8f, 1.15f);
    door("CarDoorExit", 1.0f, 1.35f);
    // "Shut" has no clip and waits for one of the two bools. Each of the other states clears its
    // own bool on the way in, so the door plays once per request and then returns.
    WriteText("content/animators/CarDoor.xml", R"(<animator>
  <!-- The door of a car while a person gets in ("isEnter") or out ("isExit"). -->
  <parameters><bool name="isEnter"/> <bool name="isExit"/></parameters>
  <layer name="Door" default="Shut">
    <state name="Shut">
      <transition to="Enter"><if param="isEnter"/></transition>
      <transition to="Exit"><if param="isExit"/></transition>
    </state>
    <state name="Enter" clip="CarDoorEnter">
      )" + Reset("isEnter") + R"(
      <transition to="Shut" exitTime="1"/>
    </state>
    <state name="Exit" clip="CarDoorExit">
      )" + Reset("isExit") + R"(
      <transition to="Shut" exitTime="1"/>
    </state>
  </layer>
</animator>
)");
    // The name "Door" occurs as the child object, as the reference in RQ_CarDoorAnim and as the
    // path in the clips above. Renaming it means changing all of them.
    WriteText("content/templates/CarDoorAnim.xml", R"(<object name="CarDoorAnim">
  <!-- Plays a car door: the door's pivot "Door" turns; the events open and close it and say when
       the animation is done. -->
  <Animator controller="CarDoor" cullingMode="AlwaysAnimate"/>
  <RQ_CarDoorAnim door="Door"/>
  <object name="Door"/>
</object>
)");

    // The garage door rolls up and down.
    auto garage = [](const char* name, float from, float to, const char* start, const char* end) {
        std::string x = "<clip length=\"2\">\n";
        // Only the height changes. 1.25 is half of the door's 2.5 m and stands it on the ground,
        // as in the template below; at 3.6 its lower edge is 2.35 m up.
        x += "  <position path=\"Door\" keys=\"" + Keys({{0, {0, from, 0}}, {2, {0, to, 0}}}) + "\"/>\n";
        x += std::string("  <event time=\"0\" function=\"") + start + "\"/>\n";
        x += std::string("  <event time=\"2\" function=\"") + end + "\"/>\n</clip>\n";
        WriteText(std::string("content/animations/") + name + ".xml", x);
    };
    // The last two strings go into the clips as the functions of the events at the start and at
    // the end. They are names to be matched letter by letter, spelling included.
    garage("GarageDoorOpen", 1.25f, 3.6f, "DoorStartOpen", "DoorFullOppened");
    garage("GarageDoorClose", 3.6f, 1.25f, "DoorStartClose", "DoorFullClosed");
    // "close" is true from the start, which does no harm because "Closed" only looks at "open". A
    // door still moving can be turned round: "Opening" and "Closing" lead to each other with a
    // blend of 0.2 s.
    WriteText("content/animators/GarageDoor.xml", R"(<animator>
  <!-- The home garage's door: "open" while someone is at it, "close" when nobody is. -->
  <parameters><bool name="open"/> <bool name="close" value="true"/></parameters>
  <layer name="Door" default="Closed">
    <state name="Closed"><transition to="Opening"><if param="open"/></transition></state>
    <state name="Opening" clip="GarageDoorOpen">
      <transition to="Open" exitTime="1"/>
      <transition to="Closing" duration="0.2"><if param="close"/></transition>
    </state>
    <state name="Open"><transition to="Closing"><if param="close"/></transition></state>
    <state name="Closing" clip="GarageDoorClose">
      <transition to="Closed" exitTime="1"/>
      <transition to="Opening" duration="0.2"><if param="open"/></transition>
    </state>
  </layer>
</animator>
)");
    WriteText("content/templates/GarageDoor.xml", R"(<object name="GarageDoor">
  <!-- A roller door 3 m wide and 2.5 m high that slides up into the lintel. -->
  <Animator controller="GarageDoor" cullingMode="AlwaysAnimate"/>
  <object name="Door" pos="0 1.25 0">
    <MeshFilter mesh="subbox 3 2.5 0.08 4"/>
    <MeshRenderer materials="TestWall"/>
    <BoxCollider size="3 2.5 0.08"/>
  </object>
</object>
)");
}

void Races() {
    // Start: 3, 2, 1, GO! over the pane; the race loads early, the racers go at the end.
    std::string x = "<clip length=\"3.6\">\n";
    // The banner is fully visible from 0.25 to 3.3 s and gone at 3.6, so it is up before the first
    // figure at 0.3.
    x += "  <alpha path=\"Banner\" curve=\"0 0 4 4; 0.25 1; 3.3 1; 3.6 0 -4 -4\"/>\n";
    const char* marks[] = {"Three", "Two", "One", "Go"};
    // The marks come on at 0.3, 1.1, 1.9 and 2.7 s, and each goes off at the moment the next
    // appears. "Go" stays until the clip ends at 3.6.
    for (int i = 0; i < 4; ++i) {
        float t0 = 0.3f + 0.8f * float(i), t1 = i == 3 ? 3.6f : t0 + 0.8f;
        // The names in marks are the paths of the objects in the RaceStart template below, so both
        // lists have to agree.
        x += std::string("  <active path=\"Banner/") + marks[i] + "\" keys=\"0 0; " + F(t0) + " 1; " + F(t1) + " 0\"/>\n";
        // Every mark shrinks from 360 by 240 to 200 by 140 in its first 0.25 s and then keeps that
        // size, which is also the one in the template.
        x += std::string("  <sizeDelta path=\"Banner/") + marks[i] + "\" keys=\"" +
             Keys2({{t0, {360, 240}}, {t0 + 0.25f, {200, 140}}, {t1, {200, 140}}}) + "\"/>\n";
    }
    x += "  <event time=\"0.3\" function=\"StartLoadLevel\"/>\n";
    x += "  <event time=\"3.6\" function=\"Finish\"/>\n</clip>\n";
    WriteText("content/animations/RaceStart.xml", x);
    WriteText("content/animators/RaceStart.xml", R"(<animator>
  <layer name="Start"><state name="Count" clip="RaceStart"/></layer>
</animator>
)");
    // Finish: a panel slides in with the result ("isWon" 1 won, -1 lost) and the clip ends.
    auto finish = [](const char* name, const char* shown) {
        std::string c = "<clip length=\"3\">\n";
        // The panel comes up from 420 below, rests in the middle from 0.4 to 2.6 s and leaves
        // upwards. The template puts it at -420 as well, so it is already at the start of its path
        // before the clip runs.
        c += "  <anchoredPosition path=\"Panel\" keys=\"" + Keys2({{0, {0, -420}}, {0.4f, {0, 0}}, {2.6f, {0, 0}}, {3, {0, 420}}}) + "\"/>\n";
        c += "  <alpha path=\"Panel\" curve=\"0 0 3 3; 0.4 0.85; 2.6 0.85; 3 0 -3 -3\"/>\n";
        // Both results are inactive in the template, and each clip switches on only its own.
        c += std::string("  <active path=\"Panel/") + shown + "\" keys=\"0 1\"/>\n";
        c += "  <event time=\"3\" function=\"Finish\"/>\n</clip>\n";
        WriteText(std::string("content/animations/") + name + ".xml", c);
    };
    finish("RaceWon", "Won");
    finish("RaceLost", "Lost");
    // Waits without a clip until isWon is 1 or -1; zero keeps it waiting. The two results have no
    // transition out, so the machine stays in the one it reached.
    WriteText("content/animators/RaceFinish.xml", R"(<animator>
  <parameters><int name="isWon"/></parameters>
  <layer name="Finish" default="Wait">
    <state name="Wait">
      <transition to="Won"><equals param="isWon" value="1"/></transition>
      <transition to="Lost"><equals param="isWon" value="-1"/></transition>
    </state>
    <state name="Won" clip="RaceWon"/>
    <state name="Lost" clip="RaceLost"/>
  </layer>
</animator>
)");
    auto mark = [](const char* name, const char* text, const char* colour) {
        // The figures begin inactive and are switched on by the clip. "Go" is written out by hand
        // below because its text is a key with a component for translation, which the figures do
        // not need.
        return std::string("    <object name=\"") + name + "\" active=\"false\">\n" +
               "      <RectTransform sizeDelta=\"200 140\"/>\n" + "      <Text text=\"" + text +
               "\" fontSize=\"96\" alignment=\"MiddleCenter\" color=\"" + colour + "\"/>\n" + "    </object>\n";
    };
    WriteText("content/templates/RaceStart.xml",
              std::string(R"(<object name="RaceStart">
  <!-- The count-down over a player's pane at the start of a race. -->
  <RectTransform anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
  <Canvas overrideSorting="true" sortingOrder="20"/>
  <Animator controller="RaceStart" cullingMode="AlwaysAnimate"/>
  <RQ_RaceAnim/>
  <object name="Banner">
    <RectTransform anchorMin="0 0.5" anchorMax="1 0.5" sizeDelta="0 180"/>
    <Image color="0 0 0 0.55"/>
)") + mark("Three", "3", "1 1 1 1") +
                  mark("Two", "2", "1 1 1 1") + mark("One", "1", "1 1 1 1") +
                  std::string(R"(    <object name="Go" active="false">
      <RectTransform sizeDelta="200 140"/>
      <Text text="Race.Go" fontSize="96" alignment="MiddleCenter" color="1 0.85 0.1 1"/>
      <RQ_Drovanmere_Localize/>
    </object>
  </object>
</object>
)"));
    WriteText("content/templates/RaceFinish.xml", R"(<object name="RaceFinish">
  <!-- The result over a player's pane when it finishes a race. -->
  <RectTransform anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
  <Canvas overrideSorting="true" sortingOrder="20"/>
  <Animator controller="RaceFinish" cullingMode="AlwaysAnimate"/>
  <RQ_RaceAnim/>
  <object name="Panel">
    <RectTransform anchorMin="0.5 0.5" anchorMax="0.5 0.5" sizeDelta="560 200" anchoredPosition="0 -420"/>
    <Image color="0 0 0 0"/>
    <object name="Won" active="false">
      <RectTransform anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
      <Text text="Race.Won" fontSize="72" alignment="MiddleCenter" color="1 0.85 0.1 1"/>
      <RQ_Drovanmere_Localize/>
    </object>
    <object name="Lost" active="false">
      <RectTransform anchorMin="0 0" anchorMax="1 1" sizeDelta="0 0"/>
      <Text text="Race.Lost" fontSize="72" alignment="MiddleCenter" color="0.9 0.9 0.9 1"/>
      <RQ_Drovanmere_Localize/>
    </object>
  </object>
</object>
)");
}

// ---- the demo scene ----------------------------------------------------------------------------

void Demo() {
    // Seen from the players' start (3 m up, 8 m behind the origin, looking along +z): three idling
    // in front, walkers and runners going round two rings about (0, 0, 8), one sitting on a bench
    // and one falling again and again. The rings' clip turns once in 30 s: the walkers' ring
    // (4 m) goes round in 18 s (1.4 m/s, the walk's pace), the runners' (6.5 m) in 12.5 s.
    std::string ring = "<clip length=\"30\" wrap=\"Loop\">\n  <rotation path=\".\" keys=\"" +
                       Keys({{0, {}}, {7.5f, {0, 90, 0}}, {15, {0, 180, 0}}, {22.5f, {0, 270, 0}}, {30, {0, 360, 0}}}) +
                       "\"/>\n</clip>\n";
    // The turn is split into quarters because 0 and 360 degrees are the same orientation: with
    // just those two keys the direction and even the turning itself could be lost. The path "."
    // means the ring object itself.
    WriteText("content/animations/DemoRingTurn.xml", ring);
    WriteText("content/animators/DemoRing.xml", R"(<animator>
  <layer name="Ring"><state name="Turn" clip="DemoRingTurn"/></layer>
</animator>
)");
    // The faller drops 8.5 m in 1.3 s, waits a moment on the ground and starts again.
    std::vector<std::pair<float, Vec3>> drop;
    // A free fall sampled every 0.1 s, with 4.9 as half of gravity's 9.8. The last key is at 1.3 s
    // with 8.5 - 4.9 * 1.69 = 0.219; the clip is 1.6 s long, so 0.3 s are left for the pause.
    for (int i = 0; i <= 13; ++i) {
        float t = 0.1f * float(i);
        drop.push_back({t, {0, 8.5f - 4.9f * t * t, 0}});
    }
    WriteText("content/animations/DemoDrop.xml", "<clip length=\"1.6\" wrap=\"Loop\">\n  <position path=\"Faller\" keys=\"" + Keys(drop) +
                                                     "\"/>\n</clip>\n");
    WriteText("content/animators/DemoDrop.xml", R"(<animator>
  <layer name="Drop"><state name="Fall" clip="DemoDrop"/></layer>
</animator>
)");

    // Starting values for the parameters go in as child elements, so every person of the scene
    // begins in the wanted state with no code to set it.
    auto anim = [](const std::string& params) {
        return "<Animator controller=\"Person\" cullingMode=\"CullCompletely\"><parameters>" + params + "</parameters></Animator>";
    };
    auto set = [](const char* n, const char* v) { return std::string("<set name=\"") + n + "\" value=\"" + v + "\"/>"; };
    // Shared by all calls of person, so the outfits go round A, B, C in the order in which people
    // are added: the runners get A and B, the sitter C and the faller A. Inserting someone changes
    // the outfits of those who follow.
    int skinNo = 0;
    auto person = [&](const std::string& name, Vec3 pos, float yaw, const std::string& params, const std::string& prefix,
                      const std::string& indent) {
        // The position is relative to the parent object, which for walkers and runners is the
        // centre of their ring.
        std::string attrs = " pos=\"" + V3(pos) + "\" rot=\"0 " + F(yaw) + " 0\"";
        std::string skin = std::string("PersonSkin") + "ABC"[skinNo++ % 3];
        // The references inside a scene need the full path, so prefix has to name the parents
        // under which the text is really inserted. No ragdoll is asked for.
        return PersonXml(name, attrs, "", anim(params), prefix + name + "/", false, skin, indent);
    };

    std::string x = R"(<scene>
  <!-- The people of the game, seen from where the players' cameras start: three idling in
       front, walkers and runners going round in two rings, one sitting on a bench and one
       falling again and again. -->
  <object name="Sun" rot="48 -35 0">
    <Light type="Directional" color="1 0.97 0.9" intensity="1.1" shadows="Soft" shadowStrength="0.8"/>
  </object>
  <object name="Demo Ground" layer="Static" pos="0 0 8">
    <MeshFilter mesh="plane 60 60 1 1"/>
    <MeshRenderer materials="Ground" shadowCastingMode="Off"/>
    <BoxCollider size="60 1 60" center="0 -0.5 0"/>
  </object>
)";
    // 180 faces -z, towards the viewer; the three are turned a little away from it.
    const float idleYaw[] = {170, 190, 200};
    // They stand at x = -1.7, 0 and 1.7, with the middle one 0.6 further back.
    for (int i = 0; i < 3; ++i)
        x += person("Idler " + std::to_string(i + 1), {float(i - 1) * 1.7f, 0, 2.5f + 0.6f * float(i % 2)}, idleYaw[i],
                    set("up", "0"), "", "  ");
    // Speed 1.67 shortens the 30 s turn to about 18 s. The walkers are children of this object, so
    // its turning carries them along while their own animators only move the legs.
    x += "  <object name=\"Walk Ring\" pos=\"0 0 8\">\n    <Animator controller=\"DemoRing\" cullingMode=\"AlwaysAnimate\" speed=\"1.67\"/>\n";
    for (int i = 0; i < 3; ++i) {
        // A third of a circle between walkers, plus a shift so that none starts straight behind
        // the centre. The angle counts from +z towards +x, which is why x takes the sine and z the
        // cosine.
        float a = 2 * kPi * float(i) / 3 + 0.5f;
        Vec3 p{4 * std::sin(a), 0, 4 * std::cos(a)};
        // Facing along the ring's turn (a positive turn about y carries them clockwise seen from above).
        x += person("Walker " + std::to_string(i + 1), p, a * kRad2Deg + 90, set("up", "1.1"), "Walk Ring/", "    ");
    }
    x += "  </object>\n  <object name=\"Run Ring\" pos=\"0 0 8\">\n    <Animator controller=\"DemoRing\" cullingMode=\"AlwaysAnimate\" speed=\"2.4\"/>\n";
    for (int i = 0; i < 2; ++i) {
        // Two runners half a turn apart, with a shift of their own so that they do not line up
        // with the walkers. Speed 2.4 makes the turn 30 / 2.4 = 12.5 s.
        float a = kPi * float(i) + 1.2f;
        Vec3 p{6.5f * std::sin(a), 0, 6.5f * std::cos(a)};
        x += person("Runner " + std::to_string(i + 1), p, a * kRad2Deg + 90, set("up", "5"), "Run Ring/", "    ");
    }
    x += R"(  </object>
  <object name="Bench" pos="-4.8 0.22 3.5">
    <MeshFilter mesh="box 1.6 0.44 0.5"/>
    <MeshRenderer materials="TestWall"/>
  </object>
)";
    // The sitting pose is a car seat's, to the sitter's right: the bench sitter stands that far
    // to its left (it faces -z, so +x in the world).
    x += person("Sitter", {-4.8f + kCarSeatX, 0.1f, 3.45f}, 180, set("CarIn", "true"), "", "  ");
    // Two animators work one above the other: this object's moves the child "Faller" down, and the
    // faller's own plays the falling pose.
    x += "  <object name=\"Drop\" pos=\"4.8 0 5\">\n    <Animator controller=\"DemoDrop\" cullingMode=\"AlwaysAnimate\"/>\n";
    // The name must stay the one in the path of DemoDrop.xml, and the height equals that clip's
    // first key. FlyDown stays set, which holds the person in the "Fall" state.
    x += person("Faller", {0, 8.5f, 0}, 200, set("FlyDown", "true"), "Drop/", "    ");
    x += "  </object>\n</scene>\n";
    WriteText("content/scenes/AnimationDemo.scene.xml", x);
}

// ---- main --------------------------------------------------------------------------------------

bool Same(const Output& o, const std::string& file) {
    // Text has to match byte for byte. A file that cannot be read counts as different, so a
    // missing output fails the check as well.
    if (o.px.empty()) {
        std::string have;
        return Content::ReadFile(file, have) && have == o.text;
    }
    // Pictures are compared by their decoded pixels and not by the bytes of the file, so another
    // way of compressing the same picture is no difference. The sizes are tested first because the
    // loop indexes both arrays together.
    int w = 0, h = 0;
    std::vector<Color32> px;
    if (!Image::LoadPng(file, w, h, px, nullptr) || w != o.w || h != o.h) return false;
    for (size_t i = 0; i < px.size(); ++i)
        if (px[i].r != o.px[i].r || px[i].g != o.px[i].g || px[i].b != o.px[i].b || px[i].a != o.px[i].a) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at, and only this exact word turns on checking. With
    // anything else the files are written.
    bool check = argc > 1 && std::string(argv[1]) == "--check";
    // No builder reads what another one has made, so the order of these calls decides just the
    // order of the list. A new builder has to be called here, before the loop.
    PersonClips();
    PersonAnimator();
    PersonTemplates();
    Textures();
    Doors();
    Races();
    Demo();
    int bad = 0;
    // A bad file does not end the loop: every file that differs or cannot be written is reported
    // in the same run.
    for (const Output& o : g_out) {
        if (check) {
            if (!Same(o, o.path)) {
                std::fprintf(stderr, "%s is not what tools/make_people.cpp writes: run make_people\n", o.path.c_str());
                ++bad;
            }
            continue;
        }
        // The lambda is called on the spot and gives the result for text files. Binary mode keeps
        // the line ends as they are in memory on every platform. The folder must exist, as fopen
        // does not create one.
        bool ok = o.px.empty() ? [&] {
            FILE* f = std::fopen(o.path.c_str(), "wb");
            if (!f) return false;
            bool w = std::fwrite(o.text.data(), 1, o.text.size(), f) == o.text.size();
            // fclose stands first so that it runs even after a short write. Its result counts too,
            // because buffered data may reach the disk only then and fail there.
            return std::fclose(f) == 0 && w;
        }()
                               : Image::SavePng(o.path, o.w, o.h, o.px);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", o.path.c_str());
            ++bad;
        }
    }
    if (!check) std::printf("wrote %zu files\n", g_out.size());
    // The exit code is how ctest learns of a difference: 1 if any file was bad, otherwise 0.
    return bad ? 1 : 0;
}
