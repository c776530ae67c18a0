/*
 * Provides helper functions for vector maths, transforms, saved XML, mesh tangents, collision
 * strength and UI rectangles. Two pieces of state are shared between calls. isSave turns the
 * two-way XML functions, such as Float and Child, into writers or readers, so one routine can
 * serve both saving and loading; LoadFromPrefs switches it to reading. arr is a scratch buffer for
 * the corners of a UI rectangle and is overwritten by each function that asks for them, so its
 * contents must not be relied on across calls. Pointer tests build on MouseToLocal or, in VR, on
 * InterctUV.
 */
#include "library/RQ_Zelqa_Help.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "library/RQ_Zelqa_Quat.h"
#include "library/RQ_Zelqa_Vec2.h"
#include "platform/core/FloatText.h"
#include "platform/mesh/Mesh.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/core/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "players/RQ_Game_VR.h"

using eng::Quat;
using eng::Vec2;

// ---- vectors and rotations ---------------------------------------------------------------------

float RQ_Zelqa_Help::absDotProduct(eng::Vec3 a, eng::Vec3 b) {
    return std::fabs(a.x * b.x) + std::fabs(a.y * b.y) + std::fabs(a.z * b.z);
}

eng::Vec3 RQ_Zelqa_Help::ClosestPointOnSegment(eng::Vec3 P, eng::Vec3 A, eng::Vec3 B) {
    eng::Vec3 d = B - A;
    // t is still scaled by the squared length, so both ends are decided before any division. A
    // segment of zero length has t = 0 and returns A, which keeps t / dd from becoming 0 / 0. For
    // P = (3, 4, 0) and a segment from the origin to (10, 0, 0), t = 30 and dd = 100, giving (3,
    // 0, 0).
    float t = eng::Vec3::Dot(P - A, d);
    if (t <= 0) return A;
    float dd = eng::Vec3::Dot(d, d);
    if (t >= dd) return B;
    return A + d * (t / dd);
}

Vec2 RQ_Zelqa_Help::ClosestPointOnSegment(Vec2 P, Vec2 A, Vec2 B) {
    return RQ_Zelqa_Vec2::ClosestPointOnSegment(P, A, B);
}

Vec2 RQ_Zelqa_Help::RayCastSphere(Vec2 P, float rad, Vec2 origin, Vec2 dir) {
    dir = dir.Normalized();
    float b = (origin - P).Magnitude();
    Vec2 Q = ClosestPointOnSegment(P, origin, origin + dir * (2.0f * b));
    Vec2 n = (P - Q).Normalized();
    // Picks the point nearest the origin on the diameter that points at the ray. There is no miss
    // result: for a unit circle at (0, 0) and a ray from (-5, 3) along +x, Q is (0, 3) and the
    // answer is the rim point (0, 1); from (-5, 0.5) it is (0, 0.5), inside the circle.
    return ClosestPointOnSegment(origin, P + n * rad, P - n * rad);
}

eng::Vec3 RQ_Zelqa_Help::CalcNormal(eng::Vec3 p1, eng::Vec3 p2, eng::Vec3 p3) { return eng::Vec3::Cross(p2 - p1, p3 - p1).Normalized(); }

eng::Color RQ_Zelqa_Help::Blend(eng::Color c, eng::Color to, float a) {
    return {c.r * (1 - a) + to.r * a, c.g * (1 - a) + to.g * a, c.b * (1 - a) + to.b * a, c.a * (1 - a) + to.a * a};
}

eng::Vec3 RQ_Zelqa_Help::Slerp(eng::Vec3 a, eng::Vec3 b, float t) {
    t = eng::Clamp01(t);
    float la = a.Magnitude(), lb = b.Magnitude();
    if (la < eng::kEpsilon || lb < eng::kEpsilon) return eng::Vec3::LerpUnclamped(a, b, t);
    eng::Vec3 ua = a / la, ub = b / lb;
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    float dot = eng::Clamp(eng::Vec3::Dot(ua, ub), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    eng::Vec3 axis = eng::Vec3::Cross(ua, ub);
    if (axis.Magnitude() < 1e-6f) {
        if (dot > 0) return eng::Vec3::LerpUnclamped(a, b, t);
        // Opposite directions: turn about any axis perpendicular to a.
        axis = eng::Vec3::Cross(ua, eng::Vec3::Right());
        if (axis.Magnitude() < 1e-6f) axis = eng::Vec3::Cross(ua, eng::Vec3::Up());
    }
    eng::Vec3 dir = RQ_Zelqa_Quat::FromAngleAxis(theta, axis.Normalized()) * ua;
    // Direction and length are mixed separately: (2, 0, 0) to (0, 4, 0) at t = 0.5 is turned 45
    // degrees and has length 3.
    return dir * eng::LerpUnclamped(la, lb, t);
}

float RQ_Zelqa_Help::GetPitch(Quat q) {
    // Angle in radians of the turned y axis within the y-z plane: the first argument is its z
    // part, the second its y part. For a pure turn about x this is the angle of that turn.
    return std::atan2(2 * (q.y * q.z + q.w * q.x), 1 - 2 * (q.x * q.x + q.z * q.z));
}

Quat RQ_Zelqa_Help::FromAxes(eng::Vec3 xAxis, eng::Vec3 yAxis, eng::Vec3 zAxis) { return RQ_Zelqa_Quat::FromAxes(xAxis, yAxis, zAxis); }

// ---- transforms --------------------------------------------------------------------------------

RQ_Zelqa_Node::mTr RQ_Zelqa_Help::GetGlobalTr(const eng::Transform* tr) {
    // Position and rotation are in world space, but the scale is the local one. SetGlobalTr writes
    // it back the same way, so under a parent of another scale the visible size changes.
    RQ_Zelqa_Node::mTr m;
    m.pos = tr->position();
    m.rot = tr->rotation();
    m.scale = tr->localScale();
    return m;
}

void RQ_Zelqa_Help::SetGlobalTr(eng::Transform* tr, const RQ_Zelqa_Node::mTr& m) {
    tr->SetPosition(m.pos);
    tr->SetRotation(m.rot);
    tr->SetLocalScale(m.scale);
}

void RQ_Zelqa_Help::SetPosRotScaleFromLocal(eng::Transform* tr, const eng::Transform* other) {
    tr->SetLocalPosition(other->localPosition());
    tr->SetLocalRotation(other->localRotation());
    tr->SetLocalScale(other->localScale());
}

void RQ_Zelqa_Help::SetPosRotFrom(eng::Transform* tr, const eng::Transform* other) {
    tr->SetPosition(other->position());
    tr->SetRotation(other->rotation());
}

void RQ_Zelqa_Help::SetParentResetLocal(eng::Transform* tr, eng::Transform* newParent) {
    tr->SetParent(newParent);
    ResetLocal(tr);
}

void RQ_Zelqa_Help::ResetLocal(eng::Transform* tr) {
    tr->SetLocalPosition(eng::Vec3::Zero());
    tr->SetLocalRotation(Quat::Identity());
    tr->SetLocalScale(eng::Vec3::One());
}

void RQ_Zelqa_Help::ResetGlobal(eng::Transform* tr) {
    tr->SetPosition(eng::Vec3::Zero());
    tr->SetRotation(Quat::Identity());
    tr->SetLocalScale(eng::Vec3::One());
}

eng::Vec3 RQ_Zelqa_Help::worldPositionToLocal(const eng::Transform* tr, eng::Vec3 p) {
    // Undoes the move first and the turn second, and leaves scale out; rotation * result +
    // position gives p back.
    return Quat::Inverse(tr->rotation()) * (p - tr->position());
}

eng::Vec3 RQ_Zelqa_Help::localPositionByTransform(const eng::Transform* tr, const eng::Transform* Main) {
    return Quat::Inverse(Main->rotation()) * (tr->position() - Main->position());
}

Quat RQ_Zelqa_Help::localRotationByTransform(const eng::Transform* tr, const eng::Transform* Main) {
    return Quat::Inverse(Main->rotation()) * tr->rotation();
}

Quat RQ_Zelqa_Help::worldRotationToLocal(const eng::Transform* tr, Quat q) { return Quat::Inverse(tr->rotation()) * q; }

RQ_Zelqa_Node::mTr RQ_Zelqa_Help::LocalByTransform(const eng::Transform* tr, const eng::Transform* Main) {
    RQ_Zelqa_Node::mTr m;
    m.pos = localPositionByTransform(tr, Main);
    m.rot = localRotationByTransform(tr, Main);
    return m;
}

void RQ_Zelqa_Help::RemoveChildsIgnoreIt(eng::Transform* tr, const eng::Transform* ignore) {
    // Collected first, because destroying objects while walking the children could change the list
    // under the loop. With ignore null, every child is destroyed.
    std::vector<eng::SceneObject*> doomed;
    for (eng::Transform* c : tr->children())
        if (c != ignore) doomed.push_back(c->object());
    for (eng::SceneObject* o : doomed) o->world()->Destroy(o);
}

bool RQ_Zelqa_Help::isIntersects(const eng::Ray& ray, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, float& distance) {
    // Möller-Trumbore test that hits both faces; u, v and det stay undivided until the end. For a
    // ray from (0.25, 0.25, -1) along +z against (0, 0, 0), (1, 0, 0), (0, 1, 0), det is -1 and is
    // flipped to 1, u = v = 0.25 and distance = 1.
    eng::Vec3 e1 = b - a, e2 = c - a;
    eng::Vec3 p = eng::Vec3::Cross(ray.direction, e2);
    float det = eng::Vec3::Dot(e1, p);
    eng::Vec3 s;
    if (det > 1e-4f) {
        s = ray.origin - a;
    } else if (-det >= 1e-4f) {
        det = -det;
        s = a - ray.origin;
    } else {
        // The ray runs along the plane, or the triangle is very small, since det shrinks with the
        // area.
        return false;
    }
    float u = eng::Vec3::Dot(s, p);
    if (u < 0 || u > det) return false;
    eng::Vec3 q = eng::Vec3::Cross(s, e1);
    float v = eng::Vec3::Dot(ray.direction, q);
    if (v < 0 || u + v > det) return false;
    // Counted in lengths of ray.direction, so it is a true length for a unit direction. A triangle
    // behind the origin still writes a negative distance before false is returned.
    distance = eng::Vec3::Dot(e2, q) / det;
    return distance >= 0;
}

// ---- two-way XML save --------------------------------------------------------------------------

eng::XmlNode RQ_Zelqa_Help::LoadFromPrefs(eng::XmlDoc& doc, std::string_view key) {
    isSave = false;
    std::string text = eng::Prefs::HasKey(key) ? eng::Prefs::GetString(key) : std::string();
    // A missing key and an empty text both give a null node, and doc keeps its former content.
    if (text.empty()) return {};
    doc = eng::XmlDoc::Parse(text);
    return doc.Root();  // null when the text is not well-formed
}

eng::XmlNode RQ_Zelqa_Help::Add(eng::XmlDoc& doc, std::string_view name) {
    if (doc.IsValid())
        throw std::logic_error("The XML document already has a root element <" + doc.Root().Name() + ">");
    return doc.CreateRoot(name);
}

eng::XmlNode RQ_Zelqa_Help::Add(const eng::XmlNode& el, std::string_view name) {
    return const_cast<eng::XmlNode&>(el).AppendChild(name);
}

eng::XmlNode RQ_Zelqa_Help::GetCanNull(const eng::XmlDoc& doc, std::string_view name) {
    eng::XmlNode root = doc.Root();
    return root && root.Name() == name ? root : eng::XmlNode();
}

eng::XmlNode RQ_Zelqa_Help::GetCanNull(const eng::XmlNode& el, std::string_view name) { return el.Child(name); }

eng::XmlNode RQ_Zelqa_Help::Get(eng::XmlDoc& doc, std::string_view name) {
    eng::XmlNode n = GetCanNull(doc, name);
    // A root of another name counts as not found, and Add then throws because the document already
    // has a root.
    return n ? n : Add(doc, name);
}

eng::XmlNode RQ_Zelqa_Help::Get(const eng::XmlNode& el, std::string_view name) {
    eng::XmlNode n = GetCanNull(el, name);
    return n ? n : Add(el, name);
}

eng::XmlNode RQ_Zelqa_Help::Child(const eng::XmlNode& el, std::string_view key) {
    // Saving appends a new element each time, so list items under the same key stay separate.
    // Loading goes through Get, which adds an empty element when none is found, so its attributes
    // then take their defaults.
    return isSave ? Add(el, key) : Get(el, key);
}

namespace {
eng::XmlNode& Mut(const eng::XmlNode& el) { return const_cast<eng::XmlNode&>(el); }

// Strict reading for single values: broken text stops the load with the name of the key, instead
// of turning into a default.
float ParseFloatOrThrow(std::string_view key, const std::string& text) {
    float v;
    if (!eng::ParseFloat(text, v))
        throw std::invalid_argument("attribute \"" + std::string(key) + "\" is not a number: \"" + text + "\"");
    return v;
}

int ParseIntOrThrow(std::string_view key, const std::string& text) {
    int v;
    if (!eng::ParseInt(text, v))
        throw std::invalid_argument("attribute \"" + std::string(key) + "\" is not an integer: \"" + text + "\"");
    return v;
}

float FieldOrZero(std::string_view text) {
    float v;
    return eng::ParseFloat(text, v) ? v : 0.0f;
}

// The part of text from `from` (included) up to `to` (excluded); npos runs to the end.
std::string_view Slice(std::string_view text, size_t from, size_t to) {
    if (from >= text.size()) return {};
    return text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
}
}  // namespace

void RQ_Zelqa_Help::String(const eng::XmlNode& el, std::string_view key, std::string& value, std::string_view def) {
    if (isSave) SetString(el, key, value);
    else value = GetString(el, key, def);
}

void RQ_Zelqa_Help::Float(const eng::XmlNode& el, std::string_view key, float& value, float def) {
    if (isSave) Mut(el).SetAttr(key, eng::FormatFloat(value, def));
    else value = GetFloat(el, key, def);
}

void RQ_Zelqa_Help::Int(const eng::XmlNode& el, std::string_view key, int& value, int def) {
    if (isSave) SetInt(el, key, value);
    else value = GetInt(el, key, def);
}

void RQ_Zelqa_Help::Bool(const eng::XmlNode& el, std::string_view key, bool& value, bool def) {
    if (isSave) SetBool(el, key, value);
    else value = GetBool(el, key, def);
}

void RQ_Zelqa_Help::Vec3(const eng::XmlNode& el, std::string_view key, eng::Vec3& value) {
    if (isSave) SetVec3(el, key, value);
    else value = GetVec3(el, key);
}

void RQ_Zelqa_Help::Color(const eng::XmlNode& el, std::string_view key, eng::Color& value) {
    if (isSave) SetColor(el, key, value);
    else value = GetColor(el, key);
}

void RQ_Zelqa_Help::SetString(const eng::XmlNode& el, std::string_view key, std::string_view value) {
    Mut(el).SetAttr(key, value);
}
void RQ_Zelqa_Help::SetFloat(const eng::XmlNode& el, std::string_view key, float value) {
    Mut(el).SetAttr(key, eng::FormatFloat(value));
}
void RQ_Zelqa_Help::SetInt(const eng::XmlNode& el, std::string_view key, int value) {
    Mut(el).SetAttr(key, eng::FormatInt(value));
}
void RQ_Zelqa_Help::SetBool(const eng::XmlNode& el, std::string_view key, bool value) {
    Mut(el).SetAttr(key, value ? "true" : "false");
}
void RQ_Zelqa_Help::SetVec3(const eng::XmlNode& el, std::string_view key, eng::Vec3 value) {
    Mut(el).SetAttr(key, ToStringMy(value));
}
void RQ_Zelqa_Help::SetColor(const eng::XmlNode& el, std::string_view key, eng::Color value) {
    Mut(el).SetAttr(key, ToStringMy(value));
}

std::string RQ_Zelqa_Help::GetString(const eng::XmlNode& el, std::string_view key, std::string_view def) {
    return el.HasAttr(key) ? el.Attr(key) : std::string(def);
}
float RQ_Zelqa_Help::GetFloat(const eng::XmlNode& el, std::string_view key, float def) {
    return el.HasAttr(key) ? ParseFloatOrThrow(key, el.Attr(key)) : def;
}
int RQ_Zelqa_Help::GetInt(const eng::XmlNode& el, std::string_view key, int def) {
    return el.HasAttr(key) ? ParseIntOrThrow(key, el.Attr(key)) : def;
}
bool RQ_Zelqa_Help::GetBool(const eng::XmlNode& el, std::string_view key, bool def) {
    // The text has to be exactly "true"; "True" or "1" reads as false.
    return el.HasAttr(key) ? el.Attr(key) == "true" : def;
}
eng::Vec3 RQ_Zelqa_Help::GetVec3(const eng::XmlNode& el, std::string_view key) {
    return el.HasAttr(key) ? ToVector3My(el.Attr(key)) : eng::Vec3::Zero();
}
eng::Color RQ_Zelqa_Help::GetColor(const eng::XmlNode& el, std::string_view key) {
    // A missing attribute gives white, while text without a space is read by ToColorMy as opaque
    // black.
    return el.HasAttr(key) ? ToColorMy(el.Attr(key)) : eng::Color::White();
}

std::string RQ_Zelqa_Help::ToStringMy(eng::Vec3 v) { return eng::FormatFloats({v.x, v.y, v.z}); }

std::string RQ_Zelqa_Help::ToStringMy(eng::Color c) { return eng::FormatFloats({c.r, c.g, c.b, c.a}); }

eng::Vec3 RQ_Zelqa_Help::ToVector3My(std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    // For "1 2 3", i0 = 1 and i1 = 3, so the parts are "1", " 2" and " 3": the later ones still
    // hold their leading space when they are parsed. Text without a space gives the zero vector.
    size_t i0 = text.find(' ');
    if (i0 == npos) return eng::Vec3::Zero();
    size_t i1 = text.find(' ', i0 + 1);
    return {FieldOrZero(text.substr(0, i0)), FieldOrZero(Slice(text, i0, i1)), FieldOrZero(Slice(text, i1, npos))};
}

eng::Color RQ_Zelqa_Help::ToColorMy(std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    size_t i0 = text.find(' ');
    if (i0 == npos) return {0, 0, 0, 1};
    size_t i1 = text.find(' ', i0 + 1);
    // Without this check npos + 1 would wrap to 0 and the search would start again at the first
    // field.
    size_t i2 = i1 == npos ? npos : text.find(' ', i1 + 1);
    return {FieldOrZero(text.substr(0, i0)), FieldOrZero(Slice(text, i0, i1)), FieldOrZero(Slice(text, i1, i2)),
            FieldOrZero(Slice(text, i2, npos))};
}

float RQ_Zelqa_Help::ToFloatSafe(std::string_view text) { return FieldOrZero(text); }

int RQ_Zelqa_Help::ToIntFafe(std::string_view text) {
    int v;
    return eng::ParseInt(text, v) ? v : 0;
}

// ---- components --------------------------------------------------------------------------------

bool RQ_Zelqa_Help::CopyFields(eng::Component* target, const eng::Component* source) {
    // The copy functions work on untyped pointers, so both objects must have exactly the same
    // dynamic type; a base and a derived object are refused and nothing is copied.
    if (!target || !source || typeid(*target) != typeid(*source)) return false;
    void* dst = target;
    const void* src = source;
    for (const eng::FieldDesc& d : target->Type().GetFields().List())
        if (d.copy) d.copy(dst, src);
    return true;
}

// ---- text and mesh -----------------------------------------------------------------------------

std::string RQ_Zelqa_Help::SeparateByStep(std::string_view text, int step, std::string_view separator, bool last_of) {
    if (step <= 0 || text.empty()) return std::string(text);
    // "1234567" with step 3 and a space gives "1 234 567" when last_of is set, as the first group
    // takes 7 % 3 = 1, and "123 456 7" otherwise. Groups count bytes, so a multi-byte UTF-8
    // character can be split.
    std::string out;
    size_t n = text.size(), s = size_t(step);
    // Size of the first group: the remainder when counting from the end, else a full step.
    size_t first = last_of ? (n % s == 0 ? s : n % s) : s;
    size_t pos = 0;
    while (pos < n) {
        size_t len = pos == 0 ? first : s;
        if (pos) out += separator;
        out += text.substr(pos, len);
        pos += len;
    }
    return out;
}

void RQ_Zelqa_Help::CalculateTangents(eng::Mesh& mesh) {
    const int count = mesh.VertexCount();
    // Per-vertex sums of the u direction (tan1) and v direction (tan2) of the triangles that use
    // the vertex, so shared vertices get a blend.
    std::vector<eng::Vec3> tan1(static_cast<size_t>(count)), tan2(static_cast<size_t>(count));
    auto uvOf = [&](uint32_t i) { return i < mesh.uv.size() ? mesh.uv[i] : Vec2(); };
    for (const eng::SubMesh& sub : mesh.subMeshes) {
        const std::vector<uint32_t>& idx = sub.indices;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            uint32_t i1 = idx[t], i2 = idx[t + 1], i3 = idx[t + 2];
            // tan1 and tan2 have count entries; a larger index would write beyond them.
            if (i1 >= uint32_t(count) || i2 >= uint32_t(count) || i3 >= uint32_t(count)) continue;
            eng::Vec3 v1 = mesh.vertices[i1], v2 = mesh.vertices[i2], v3 = mesh.vertices[i3];
            Vec2 w1 = uvOf(i1), w2 = uvOf(i2), w3 = uvOf(i3);
            float x1 = v2.x - v1.x, x2 = v3.x - v1.x;
            float y1 = v2.y - v1.y, y2 = v3.y - v1.y;
            float z1 = v2.z - v1.z, z2 = v3.z - v1.z;
            float s1 = w2.x - w1.x, s2 = w3.x - w1.x;
            float t1 = w2.y - w1.y, t2 = w3.y - w1.y;
            // Twice the signed area of the triangle in UV space, negative where the texture is
            // mirrored. Close to zero, r becomes 1, which avoids dividing by zero.
            float det = s1 * t2 - s2 * t1;
            float r = std::fabs(det) <= 1e-4f ? 1.0f : 1.0f / det;
            // Solves the two edges for the directions in which u and v grow. With corners (0, 0,
            // 0), (1, 0, 0), (0, 1, 0) and UVs equal to x and y, det = 1, sdir = (1, 0, 0) and
            // tdir = (0, 1, 0).
            eng::Vec3 sdir((t2 * x1 - t1 * x2) * r, (t2 * y1 - t1 * y2) * r, (t2 * z1 - t1 * z2) * r);
            eng::Vec3 tdir((s1 * x2 - s2 * x1) * r, (s1 * y2 - s2 * y1) * r, (s1 * z2 - s2 * z1) * r);
            for (uint32_t i : {i1, i2, i3}) {
                tan1[i] += sdir;
                tan2[i] += tdir;
            }
        }
    }
    mesh.tangents.assign(size_t(count), eng::Vec4());
    for (int i = 0; i < count; ++i) {
        eng::Vec3 n = size_t(i) < mesh.normals.size() ? mesh.normals[size_t(i)].Normalized() : eng::Vec3();
        eng::Vec3 t = tan1[size_t(i)];
        eng::Vec3 ortho = (t - n * eng::Vec3::Dot(n, t)).Normalized();
        if (ortho == eng::Vec3()) {
            // No usable direction: any unit vector perpendicular to the normal.
            ortho = eng::Vec3::Cross(n, eng::Vec3::Right()).Normalized();
            // A normal along x has no cross product with Right, so Forward is tried; with a zero
            // normal both fail and Right is used.
            if (ortho == eng::Vec3()) ortho = eng::Vec3::Cross(n, eng::Vec3::Forward()).Normalized();
            if (ortho == eng::Vec3()) ortho = eng::Vec3::Right();
        }
        // w tells which way the bitangent runs: a +z normal with ortho = (-1, 0, 0) and a v
        // direction of (0, 1, 0), as from mirrored UVs, gives the cross product (0, -1, 0), a
        // negative dot and w = -1.
        float w = eng::Vec3::Dot(eng::Vec3::Cross(n, ortho), tan2[size_t(i)]) < 0 ? -1.0f : 1.0f;
        mesh.tangents[size_t(i)] = {ortho.x, ortho.y, ortho.z, w};
    }
    mesh.MarkChanged();
}

// ---- camera --------------------------------------------------------------------------------------

void RQ_Zelqa_Help::FrustumPlanes(const eng::Mat4& m, eng::Plane* planes) {
    // A point is in view when each clip coordinate lies within -w..w, so each row sum or
    // difference is a plane whose normal points inward. The order is left, right, bottom, top,
    // near, far, and planes needs room for six. An identity matrix gives normal (1, 0, 0) and
    // distance 1 for the first, which means x >= -1.
    const eng::Vec4 r0 = m.Row(0), r1 = m.Row(1), r2 = m.Row(2), r3 = m.Row(3);
    const eng::Vec4 rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        eng::Vec3 n(rows[i].x, rows[i].y, rows[i].z);
        float len = n.Magnitude();
        // A (near) zero normal is stored as zero; an exactly zero one keeps its distance
        // undivided rather than turning it into infinity.
        planes[i].normal = len <= 1e-5f ? eng::Vec3() : n / len;
        planes[i].distance = len > 0.0f ? rows[i].w / len : rows[i].w;
    }
}

void RQ_Zelqa_Help::FrustumPlanes(const eng::Camera* camera, eng::Plane* planes) {
    if (!camera) return;
    FrustumPlanes(camera->projectionMatrix() * camera->worldToCameraMatrix(), planes);
}

// ---- rigid bodies and collision strength ----------------------------------------------------------

RQ_Zelqa_Help::Impact RQ_Zelqa_Help::GetMaxImpact(const eng::Collision& collision) {
    Impact best;
    for (const eng::ContactPoint& cp : collision.contacts) {
        const eng::Body* own = cp.thisCollider ? cp.thisCollider->attachedBody() : nullptr;
        const eng::Body* other = cp.otherCollider ? cp.otherCollider->attachedBody() : nullptr;
        float m1 = own ? own->mass() : 0.0f;
        float m = 0;
        if (other) {
            float m2 = other->mass();
            // The lighter body limits the blow; when one mass is 0 the other is taken.
            m = (m1 > 0 && m2 > 0) ? std::fmin(m1, m2) : std::fmax(m1, m2);
        } else {
            m = m1 > 0 ? m1 : 0.0f;
        }
        // Just the speed along the normal counts, so a sliding contact adds little. Masses 1000
        // and 200 meeting at 10 along the normal give 200 * 10 * 0.2 = 400.
        float value = std::fabs(m * eng::Vec3::Dot(collision.relativeVelocity, cp.normal)) * 0.2f;
        if (value > best.impulce) {
            best.impulce = value;
            best.point = cp;
        }
    }
    return best;
}

void RQ_Zelqa_Help::ResetForces(eng::Body* body) {
    body->SetAngularVelocity(eng::Vec3::Zero());
    body->SetVelocity(eng::Vec3::Zero());
}

eng::Vec3 RQ_Zelqa_Help::GetLocalVeloctiy(const eng::Body* body) {
    return body->transform()->InverseTransformDirection(body->velocity());
}

eng::Vec3 RQ_Zelqa_Help::GetLocalAnglarVeloctiy(const eng::Body* body) {
    return body->transform()->InverseTransformDirection(body->angularVelocity());
}

void RQ_Zelqa_Help::SetLocalVelocity(eng::Body* body, eng::Vec3 v) {
    body->SetVelocity(body->transform()->rotation() * v);
}

void RQ_Zelqa_Help::SetLocalAngularVelocity(eng::Body* body, eng::Vec3 v) {
    body->SetAngularVelocity(body->transform()->rotation() * v);
}

// ---- pointer and UI-rectangle helpers ----------------------------------------------------------

eng::Vec2 RQ_Zelqa_Help::MouseToLocal(const eng::ui::RectTransform* rect, eng::Vec2 p) {
    rect->GetWorldCorners(arr);
    eng::Vec2 c0 = x_Y(arr[0]), c1 = x_Y(arr[1]), c2 = x_Y(arr[2]), c3 = x_Y(arr[3]);
    // x is the distance from the left edge over the width, y that from the bottom edge over the
    // height: in a 200 by 100 rectangle at the origin, (50, 25) gives (0.25, 0.25). The edges are
    // segments, so beyond their ends the distance is measured to a corner: (50, 150) gives y = 1.5
    // but x = 0.354.
    eng::Vec2 L = RQ_Zelqa_Vec2::ClosestPointOnSegment(p, c0, c1);
    eng::Vec2 B = RQ_Zelqa_Vec2::ClosestPointOnSegment(p, c0, c3);
    float x = (L - p).Magnitude() / (c1 - c2).Magnitude();
    float y = (B - p).Magnitude() / (c0 - c1).Magnitude();
    if (Cross(c0 - p, c0 - c1) < 0) x = -x;  // outside the left edge
    if (Cross(c0 - p, c0 - c3) > 0) y = -y;  // below the bottom edge
    return {x, y};
}

eng::Vec2 RQ_Zelqa_Help::MouseToLocal_0UP(const eng::ui::RectTransform* rect, eng::Vec2 p) {
    eng::Vec2 v = MouseToLocal(rect, p);
    v.y = 1.0f - v.y;
    return v;
}

bool RQ_Zelqa_Help::isMouseIntersect(const eng::ui::RectTransform* rect, eng::Vec2 p) {
    eng::Vec2 v = MouseToLocal(rect, p);
    // A rectangle without width or height divides by 0 and gives infinity or NaN, which fails
    // these checks.
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

bool RQ_Zelqa_Help::MouseOrHead_LocalPos(const eng::ui::RectTransform* rect, eng::Vec2& pos) {
    // The headset path can fail and then leaves pos alone. Both paths can return true for a point
    // outside the rectangle, so callers have to check the range of pos themselves.
    if (eng::Vr::Enabled()) return InterctUV(RQ_Game_VR::lastCamRay, rect, pos);
    pos = MouseToLocal(rect, eng::Input::MousePosition());
    return true;
}

bool RQ_Zelqa_Help::InterctUV(const eng::Ray& ray, const eng::ui::RectTransform* rect, eng::Vec2& uv) {
    rect->GetWorldCorners(arr);
    const eng::Vec3 c0 = arr[0], c1 = arr[1], c2 = arr[2];
    eng::Vec3 n = eng::Vec3::Cross(c1 - c0, c2 - c0).Normalized();
    float d = -eng::Vec3::Dot(n, c0);
    float r = eng::Vec3::Dot(ray.direction, n);
    // Holds just for r at or next to 0, when the ray runs along the plane and t would have no
    // usable value.
    if (std::fabs(r) < std::fmax(std::fabs(r) * 1e-6f, std::numeric_limits<float>::denorm_min() * 8)) return false;
    float t = (-eng::Vec3::Dot(ray.origin, n) - d) / r;
    if (t <= 0) return false;
    eng::Vec3 h = ray.GetPoint(t);
    float W = (c1 - c2).Magnitude();
    eng::Vec3 e = W > 1e-5f ? (c1 - c2) / W : eng::Vec3::Zero();
    // Drops the hit point onto the line of the top edge, stretched by 5000 units to each side so
    // that hits outside the rectangle get a proper fraction too.
    eng::Vec3 H = ClosestPointOnSegment(h, c1 - e * 5000.0f, c1 + e * 5000.0f);
    // A rectangle of no width gives 0 rather than 0 / 0.
    uv.x = W > 0 ? (H - c1).Magnitude() / W : 0.0f;
    if (eng::Vec3::Dot(e, (c1 - H).Normalized()) < 0) uv.x = -uv.x;
    // Height above the bottom edge, as a fraction of the height.
    float Hh = (c1 - c0).Magnitude();
    // With corners (0, 0, 0), (0, 100, 0) and (200, 100, 0), a hit at (50, 25, 0) gives uv =
    // (0.25, 0.25).
    uv.y = Hh > 0 ? eng::Vec3::Dot(h - c0, (c1 - c0) / Hh) / Hh : 0.0f;
    return true;
}

bool RQ_Zelqa_Help::isIntersects(const eng::Ray& ray, const eng::ui::RectTransform* rect, float& distance) {
    rect->GetWorldCorners(arr);
    // The two triangles share the diagonal from corner 0 to corner 2; the test hits both faces, so
    // their winding does not matter.
    if (isIntersects(ray, arr[1], arr[0], arr[2], distance)) return true;
    return isIntersects(ray, arr[0], arr[2], arr[3], distance);
}

void RQ_Zelqa_Help::SetPosSize(eng::ui::RectTransform* rect, float x, float y, float w, float h) {
    rect->SetAnchoredPosition({x, y});
    rect->SetSizeDelta({w, h});
}

void RQ_Zelqa_Help::SetPosSize(eng::ui::RectTransform* rect, eng::Vec2 pos, eng::Vec2 size) {
    SetPosSize(rect, pos.x, pos.y, size.x, size.y);
}

void RQ_Zelqa_Help::FillFull(eng::ui::RectTransform* rect) {
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({0, 0});
    rect->transform()->SetLocalScale(eng::Vec3::One());
}

float RQ_Zelqa_Help::GetSizeAcpect(const eng::ui::Sprite* sprite) {
    if (!sprite) return 0;
    int tw = sprite->texture ? sprite->texture->width() : 0;
    int th = sprite->texture ? sprite->texture->height() : 0;
    // Compares shares of the texture, not pixels: a 128 by 64 sprite gives 0.5 / 0.25 = 2 in a 256
    // by 256 texture, but 0.25 / 0.25 = 1 in a 512 by 256 one.
    float a = tw != 0 ? sprite->rect.z / float(tw) : 0.0f;
    float b = th != 0 ? sprite->rect.w / float(th) : 0.0f;
    return a / b;
}

bool RQ_Zelqa_Help::isPressed(const eng::Touch& touch) {
    // A touch with a tap count of 0 is not pressed, whatever its phase.
    return touch.tapCount > 0 && touch.phase != eng::TouchPhase::Ended && touch.phase != eng::TouchPhase::Cancelled;
}
