#pragma once
// Animation clips: key-framed curves over the transforms and interface elements below an animated
// object, curves of the state machine's float parameters, and events that call named methods.
// Clips are content (content/animations/<Name>.xml):
//
//   <clip length="1" wrap="Loop">
//     <rotation bone="LeftUpperLeg" keys="0 20 0 0; 0.5 -20 0 0; 1 20 0 0"/>  time, Euler x y z
//     <position bone="Hips" keys="0 0 0.95 0; 0.5 0 0.93 0"/>                 time, x y z
//     <scale path="Door" keys="0 1 1 1; 1 2 1 1"/>                            time, x y z
//     <rotation path="Door" keys="..."/>                 a transform by path below the object
//     <active path="Go" keys="0 1; 2 0"/>                 time, 0 or 1 (held until the next key)
//     <anchoredPosition path="Panel" keys="0 0 -200; 0.5 0 0"/>   time, x y (rectangles)
//     <sizeDelta path="Panel" keys="0 100 20; 1 300 20"/>          time, x y
//     <alpha path="Panel/Title" curve="0 0; 0.5 1"/>   the graphic's colour alpha (Hermite keys
//                                                       "time value [inTangent outTangent]")
//     <parameter name="up" curve="0 0; 1 1"/>          a float parameter of the state machine
//     <event time="0.5" function="OpenDoor" int="1"/>  also float=, string=, bool=, or no argument
//   </clip>
//
// Rotations are spherically interpolated between keys, positions, scales and rectangle values
// linearly; outside the keys the end keys hold. The length is the "length" attribute, else the
// last key or event time. "Loop" wraps time into [0, length), "Clamp" (the default) holds the
// last pose. A path is a chain of child names below the animated object ("." is the object).
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/Skeleton.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {

enum class ClipWrap { Clamp, Loop };
QV_ENUM_NAMES(ClipWrap, "Clamp", "Loop")

// What a curve drives.
enum class ClipProperty {
    LocalRotation,
    LocalPosition,
    LocalScale,
    Active,
    AnchoredPosition,
    SizeDelta,
    Alpha,
    Parameter,
};

// Where a curve's value goes: a humanoid bone by role, or a path below the animated object
// (for Parameter curves, the parameter's name).
struct ClipTarget {
    int bone = -1;     // a HumanBone, or -1
    std::string path;  // used when bone is -1
    bool operator==(const ClipTarget& o) const { return bone == o.bone && path == o.path; }
};

struct ClipCurve {
    ClipTarget target;
    ClipProperty property = ClipProperty::LocalRotation;
    std::vector<float> times;
    std::vector<Quat> rotations;  // LocalRotation
    std::vector<Vec3> vectors;    // positions, scales, rectangle values (z unused)
    std::vector<bool> flags;      // Active
    AnimationCurve curve;         // Alpha, Parameter

    // Values at time t (clip seconds).
    Quat SampleRotation(float t) const;
    Vec3 SampleVector(float t) const;
    bool SampleFlag(float t) const;
    float SampleFloat(float t) const { return curve.Evaluate(t); }
};

struct ClipEvent {
    float time = 0;
    std::string function;
    CallArg arg;
};

class AnimationClip {
public:
    std::string name;
    float length = 0;
    ClipWrap wrap = ClipWrap::Clamp;
    std::vector<ClipCurve> curves;
    std::vector<ClipEvent> events;  // in time order

    bool loops() const { return wrap == ClipWrap::Loop; }
    // Clip time for a time since the clip started.
    float WrapTime(float t) const;
    const ClipCurve* Find(const ClipTarget& target, ClipProperty p) const;

    // Reads a clip. Bad elements and values are reported in *errors (one line each, naming the
    // element and attribute) and left out; null only when the text is no clip at all.
    static std::shared_ptr<AnimationClip> FromXml(std::string_view xml, std::string_view name,
                                                  std::vector<std::string>* errors);
    // content/animations/<name>.xml (the asset loader of clips).
    static std::shared_ptr<AnimationClip> Load(std::string_view name, std::string* error);

    // True the first time a key is reported (an event without a receiver).
    bool FirstReport(const std::string& key) const { return reported_.insert(key).second; }

private:
    mutable std::set<std::string> reported_;
};

}  // namespace eng
