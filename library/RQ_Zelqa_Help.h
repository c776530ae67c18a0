#pragma once
// General toolbox of the game: ground-plane vector helpers, rotations, transform helpers, the
// two-way XML save routines and list/component utilities.

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "library/RQ_AABB.h"
#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/xml/Xml.h"

namespace eng {
class Body;
class Mesh;
class Camera;
}

namespace eng {
struct Touch;
namespace ui {
class RectTransform;
class Sprite;
}  // namespace ui
}  // namespace eng

// Note for the .cpp: the class has members named Vec3 and Color, so write eng::Vec3 and eng::Color
// in member definitions.
class RQ_Zelqa_Help {
public:
    RQ_Zelqa_Help() = default;

    // --- ground plane and component helpers ---
    static eng::Vec2 xz(const eng::Vec3& v) { return {v.x, v.z}; }
    static eng::Vec3 xYz(const eng::Vec2& v, float height) { return {v.x, height, v.y}; }
    static eng::Vec2 x_Y(const eng::Vec3& v) { return {v.x, v.y}; }
    static eng::Vec2 y_Z(const eng::Vec3& v) { return {v.y, v.z}; }

    static float Dot(eng::Vec3 a, eng::Vec3 b) { return eng::Vec3::Dot(a, b); }
    static float Dot(eng::Vec2 a, eng::Vec2 b) { return eng::Vec2::Dot(a, b); }
    static eng::Vec3 Cross(eng::Vec3 a, eng::Vec3 b) { return eng::Vec3::Cross(a, b); }
    static float Cross(eng::Vec2 a, eng::Vec2 b) { return a.x * b.y - a.y * b.x; }
    static eng::Vec3 Mul(eng::Vec3 a, eng::Vec3 b) { return eng::Vec3::Scale(a, b); }
    static eng::Vec2 Mul(eng::Vec2 a, eng::Vec2 b) { return eng::Vec2::Scale(a, b); }
    static eng::Vec3 Scale(eng::Vec3 a, eng::Vec3 b) { return eng::Vec3::Scale(a, b); }
    // Component-wise quotient, no check for zero.
    static eng::Vec2 Div(eng::Vec2 a, eng::Vec2 b) { return {a.x / b.x, a.y / b.y}; }
    static eng::Vec3 midPoint(eng::Vec3 a, eng::Vec3 b) { return (a + b) * 0.5f; }
    // Exact Euclidean lengths, whatever the name says.
    static float length(eng::Vec3 v) { return v.Magnitude(); }
    static float length(eng::Vec2 v) { return v.Magnitude(); }
    static float Length(eng::Vec3 v) { return v.Magnitude(); }
    static float Length(eng::Vec2 v) { return v.Magnitude(); }
    static float fast_length(eng::Vec3 v) { return v.Magnitude(); }
    static float fast_length(eng::Vec2 v) { return v.Magnitude(); }
    static float fast_length(eng::Vec3 a, eng::Vec3 b) { return (a - b).Magnitude(); }
    static float NormThis(eng::Vec3 v) { return v.Magnitude(); }
    static float NormThis(eng::Vec2 v) { return v.Magnitude(); }
    static eng::Vec2 perpendicular(eng::Vec2 v) { return {-v.y, v.x}; }
    static float absDotProduct(eng::Vec3 a, eng::Vec3 b);
    // t limited from above by of.
    static eng::Vec3 SetMax(eng::Vec3 t, eng::Vec3 of) { return eng::Vec3::Min(t, of); }
    // t raised from below to of.
    static eng::Vec3 SetMin(eng::Vec3 t, eng::Vec3 of) { return eng::Vec3::Max(t, of); }
    static void makeFloor(eng::Vec3& a, eng::Vec3 cmp) { a = eng::Vec3::Min(a, cmp); }
    static void makeCeil(eng::Vec3& a, eng::Vec3 cmp) { a = eng::Vec3::Max(a, cmp); }
    static eng::Vec3 ClosestPointOnSegment(eng::Vec3 P, eng::Vec3 A, eng::Vec3 B);
    static eng::Vec2 ClosestPointOnSegment(eng::Vec2 P, eng::Vec2 A, eng::Vec2 B);
    // The point of the circle's diameter across the ray that is nearest to the ray's origin.
    static eng::Vec2 RayCastSphere(eng::Vec2 P, float rad, eng::Vec2 origin, eng::Vec2 dir);
    static eng::Vec3 CalcNormal(eng::Vec3 p1, eng::Vec3 p2, eng::Vec3 p3);
    // c * (1 - a) + to * a per channel, a not clamped.
    static eng::Color Blend(eng::Color c, eng::Color to, float a);
    static eng::Quat Slerp(eng::Quat a, eng::Quat b, float t) { return eng::Quat::Slerp(a, b, t); }
    // Spherical blend of direction and linear blend of length; t clamped to [0, 1].
    static eng::Vec3 Slerp(eng::Vec3 a, eng::Vec3 b, float t);
    static eng::Quat Inverse(eng::Quat q) { return eng::Quat::Inverse(q); }
    static float GetPitch(eng::Quat q);
    static eng::Quat FromAxes(eng::Vec3 xAxis, eng::Vec3 yAxis, eng::Vec3 zAxis);
    static void FromAxes(eng::Quat& q, eng::Vec3 xAxis, eng::Vec3 yAxis, eng::Vec3 zAxis) {
        q = FromAxes(xAxis, yAxis, zAxis);
    }

    // --- transform helpers ---
    // World position, world rotation and local scale.
    static RQ_Zelqa_Node::mTr GetGlobalTr(const eng::Transform* tr);
    static void SetGlobalTr(eng::Transform* tr, const RQ_Zelqa_Node::mTr& m);
    static void SetPosRotScaleFromLocal(eng::Transform* tr, const eng::Transform* other);
    static void SetPosRotFrom(eng::Transform* tr, const eng::Transform* other);
    static void SetParentResetLocal(eng::Transform* tr, eng::Transform* newParent);
    static void ResetLocal(eng::Transform* tr);
    static void ResetGlobal(eng::Transform* tr);
    // The point in the transform's axes, ignoring its scale.
    static eng::Vec3 worldPositionToLocal(const eng::Transform* tr, eng::Vec3 p);
    static eng::Vec3 localPositionByTransform(const eng::Transform* tr, const eng::Transform* Main);
    static eng::Quat localRotationByTransform(const eng::Transform* tr, const eng::Transform* Main);
    static eng::Quat worldRotationToLocal(const eng::Transform* tr, eng::Quat q);
    // Position and rotation relative to Main; the scale part is left zero.
    static RQ_Zelqa_Node::mTr LocalByTransform(const eng::Transform* tr, const eng::Transform* Main);
    // Destroys every child object except the one whose transform is ignore.
    static void RemoveChildsIgnoreIt(eng::Transform* tr, const eng::Transform* ignore);
    // Two-sided ray-triangle test; distance is written whenever the ray meets the triangle's plane
    // inside the triangle, and the result is true only for distance >= 0.
    static bool isIntersects(const eng::Ray& ray, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, float& distance);

    // --- rigid bodies and collision strength ---
    // How hard a collision was: the one scale every collision threshold of the game uses.
    struct Impact {
        float impulce = 0;
        eng::ContactPoint point;  // the contact that gave impulce; all zero when impulce is 0
    };
    // The strongest contact of the collision: |m x (relative velocity . normal)| x 0.2, with m
    // the smaller mass when both sides have a body of positive mass, else the one mass there is.
    static Impact GetMaxImpact(const eng::Collision& collision);
    // Angular velocity, then linear velocity, to zero.
    static void ResetForces(eng::Body* body);
    // Velocities in the body transform's axes (rotation only).
    static eng::Vec3 GetLocalVeloctiy(const eng::Body* body);
    static eng::Vec3 GetLocalAnglarVeloctiy(const eng::Body* body);
    static void SetLocalVelocity(eng::Body* body, eng::Vec3 v);
    static void SetLocalAngularVelocity(eng::Body* body, eng::Vec3 v);

    // --- pointer and UI-rectangle helpers ---
    // A UI rectangle's four world corners (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right),
    // scratch storage shared by the routines below: main thread only, not re-entrant.
    static inline eng::Vec3 arr[4] = {};
    // The point's place relative to the rectangle, 0..1 on both axes inside it (on a
    // screen-space canvas the corners are screen pixels). Handles turned rectangles.
    static eng::Vec2 MouseToLocal(const eng::ui::RectTransform* rect, eng::Vec2 point);
    // MouseToLocal with y counted from the top edge (1 - y).
    static eng::Vec2 MouseToLocal_0UP(const eng::ui::RectTransform* rect, eng::Vec2 point);
    // Inside the rectangle, edges included.
    static bool isMouseIntersect(const eng::ui::RectTransform* rect, eng::Vec2 point);
    // In VR: where the last head ray meets the rectangle (InterctUV); otherwise MouseToLocal of
    // the mouse position, and true.
    static bool MouseOrHead_LocalPos(const eng::ui::RectTransform* rect, eng::Vec2& pos);
    // Where a 3D ray meets the rectangle's plane: uv.x is the distance along the top edge from the
    // top-left corner as a fraction of the width (negative left of the corner); uv.y the height
    // above the bottom edge as a fraction of the height. False when the ray is parallel to the
    // plane or the plane lies behind it.
    static bool InterctUV(const eng::Ray& ray, const eng::ui::RectTransform* rect, eng::Vec2& uv);
    // The ray against the rectangle's two triangles (both faces); distance of the hit.
    static bool isIntersects(const eng::Ray& ray, const eng::ui::RectTransform* rect, float& distance);
    // Anchored position := (x, y); size delta := (w, h).
    static void SetPosSize(eng::ui::RectTransform* rect, float x, float y, float w, float h);
    static void SetPosSize(eng::ui::RectTransform* rect, eng::Vec2 pos, eng::Vec2 size);
    // Anchors (0, 0) to (1, 1), no offsets, local scale one: the rectangle fills its parent.
    static void FillFull(eng::ui::RectTransform* rect);
    // (sprite width / texture width) / (sprite height / texture height), each quotient 0 when
    // the texture's side is 0; 0 for no sprite.
    static float GetSizeAcpect(const eng::ui::Sprite* sprite);
    // A tap count above 0 and a phase neither ended nor cancelled.
    static bool isPressed(const eng::Touch& touch);

    // --- boxes ---
    static RQ_AABB AABB(const eng::Bounds& b) { return RQ_AABB(b.center - b.extents, b.center + b.extents); }

    // --- two-way XML save ---
    // One routine both saves and loads a tree: each value call writes the field into an attribute
    // while isSave is true and reads it back (with its default) while it is false. One flag for
    // the whole game, so a save and a load must never interleave. Numbers are written in the C
    // locale in their shortest exact form; reading also accepts a decimal comma.
    // Float and Int readers throw std::invalid_argument for a text that is not a number.
    static inline bool isSave = false;

    static void NowSave(const eng::XmlNode&, bool set) { isSave = set; }
    static void NowSave(const eng::XmlDoc&, bool set) { isSave = set; }
    static bool isNowSave(const eng::XmlNode&) { return isSave; }
    // Clears isSave; the stored tree's root, or null when nothing readable is stored under key.
    static eng::XmlNode LoadFromPrefs(eng::XmlDoc& doc, std::string_view key);
    // The document's root; throws std::logic_error when the document already has one.
    static eng::XmlNode Add(eng::XmlDoc& doc, std::string_view name);
    static eng::XmlNode Add(const eng::XmlNode& el, std::string_view name);
    static eng::XmlNode GetCanNull(const eng::XmlDoc& doc, std::string_view name);
    static eng::XmlNode GetCanNull(const eng::XmlNode& el, std::string_view name);
    static eng::XmlNode Get(eng::XmlDoc& doc, std::string_view name);
    static eng::XmlNode Get(const eng::XmlNode& el, std::string_view name);
    // Saving: always a new child; loading: the first child of that name (created when missing).
    static eng::XmlNode Child(const eng::XmlNode& el, std::string_view key);

    static void String(const eng::XmlNode& el, std::string_view key, std::string& value, std::string_view def);
    static void Float(const eng::XmlNode& el, std::string_view key, float& value, float def);
    static void Int(const eng::XmlNode& el, std::string_view key, int& value, int def);
    static void Bool(const eng::XmlNode& el, std::string_view key, bool& value, bool def);
    // A missing attribute reads as the zero vector.
    static void Vec3(const eng::XmlNode& el, std::string_view key, eng::Vec3& value);
    // A missing attribute reads as white.
    static void Color(const eng::XmlNode& el, std::string_view key, eng::Color& value);

    static void SetString(const eng::XmlNode& el, std::string_view key, std::string_view value);
    static void SetFloat(const eng::XmlNode& el, std::string_view key, float value);
    static void SetInt(const eng::XmlNode& el, std::string_view key, int value);
    static void SetBool(const eng::XmlNode& el, std::string_view key, bool value);
    static void SetVec3(const eng::XmlNode& el, std::string_view key, eng::Vec3 value);
    static void SetColor(const eng::XmlNode& el, std::string_view key, eng::Color value);
    static std::string GetString(const eng::XmlNode& el, std::string_view key, std::string_view def);
    static float GetFloat(const eng::XmlNode& el, std::string_view key, float def);
    static int GetInt(const eng::XmlNode& el, std::string_view key, int def);
    static bool GetBool(const eng::XmlNode& el, std::string_view key, bool def);
    static eng::Vec3 GetVec3(const eng::XmlNode& el, std::string_view key);
    static eng::Color GetColor(const eng::XmlNode& el, std::string_view key);

    // "x y z" and "r g b a".
    static std::string ToStringMy(eng::Vec3 v);
    static std::string ToStringMy(eng::Color c);
    // A field that does not parse reads as 0; no space at all gives (0, 0, 0) / (0, 0, 0, 1).
    static eng::Vec3 ToVector3My(std::string_view text);
    static eng::Color ToColorMy(std::string_view text);
    // Never throw: 0 (false) for a text that does not parse.
    static float ToFloatSafe(std::string_view text);
    static int ToIntFafe(std::string_view text);
    static bool toBoolSafe(std::string_view text) { return text == "true"; }

    // --- lists ---
    template <class T>
    static bool NotEmpty(const std::vector<T>& list) { return !list.empty(); }
    template <class T>
    static bool isEmpty(const std::vector<T>& list) { return list.empty(); }
    template <class T>
    static int Size(const std::vector<T>& list) { return int(list.size()); }
    template <class T>
    static bool isExists(const std::vector<T>& list, const T& value) {
        for (const T& v : list)
            if (v == value) return true;
        return false;
    }
    // Appends only when absent; true when it appended.
    template <class T>
    static bool AddIfNotExits(std::vector<T>& list, const T& value) {
        if (isExists(list, value)) return false;
        list.push_back(value);
        return true;
    }
    // The last element, or T{} (null) when empty.
    template <class T>
    static T Back(const std::vector<T>& list) { return list.empty() ? T{} : list.back(); }
    template <class T>
    static void Last_NoAlloc(const std::vector<T>& list, T& out) { out = list.empty() ? T{} : list.back(); }
    // Removes and returns the last element; an empty list gives T{} and stays empty.
    template <class T>
    static T PopBack(std::vector<T>& list) {
        if (list.empty()) return T{};
        T v = std::move(list.back());
        list.pop_back();
        return v;
    }
    // Swap-remove: the last element takes the removed one's slot (order is not kept).
    // For lists of int, RemoveFast(list, n) removes slot n.
    template <class T>
        requires(!std::is_same_v<T, int>)
    static void RemoveFast(std::vector<T>& list, const T& value) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == value) {
                RemoveFast(list, int(i));
                return;
            }
    }
    template <class T>
    static void RemoveFast(std::vector<T>& list, int index) {
        if (index < 0 || index >= int(list.size())) return;
        if (size_t(index) != list.size() - 1) list[size_t(index)] = std::move(list.back());
        list.pop_back();
    }

    // --- components ---
    // The T of the first direct child named name (null when that child has none, or no child has
    // the name).
    template <class T>
    static T* GetChildByName(const eng::Transform* tr, std::string_view name) {
        for (eng::Transform* c : tr->children())
            if (c->object()->name == name) return c->object()->GetComponent<T>();
        return nullptr;
    }
    // Copies every editor field of source into target when both are of exactly the same type;
    // returns target as T, or null (nothing copied) when the types differ.
    template <class T>
    static T* GetCopyOf(eng::Component* target, const eng::Component* source) {
        if (!CopyFields(target, source)) return nullptr;
        return dynamic_cast<T*>(target);
    }
    // A new component of toAdd's type on obj, filled with toAdd's fields.
    template <class T>
    static T* AddComponent(eng::SceneObject* obj, const T* toAdd) {
        eng::Component* c = obj->AddComponent(toAdd->Type());
        return GetCopyOf<T>(c, toAdd);
    }
    static bool CopyFields(eng::Component* target, const eng::Component* source);

    // --- text, mesh and device ---
    // Inserts separator between groups of step characters, counted from the end when last_of.
    static std::string SeparateByStep(std::string_view text, int step, std::string_view separator, bool last_of);
    // Tangents from the triangles, positions, first uv set and normals.
    static void CalculateTangents(eng::Mesh& mesh);

    // --- camera ---
    // The six planes of the camera's view volume (left, right, bottom, top, near, far), normals
    // pointing inward, written into planes[0..5].
    static void FrustumPlanes(const eng::Camera* camera, eng::Plane* planes);
    // The same from a view-projection matrix (projection x world-to-camera).
    static void FrustumPlanes(const eng::Mat4& m, eng::Plane* planes);
};
