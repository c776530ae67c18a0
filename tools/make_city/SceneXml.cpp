/*
 * Builds a tree of nodes and components, then turns it into indented XML text. Values given to Set
 * become text at once, while a node's own fields are formatted when WriteScene walks the tree
 * depth first, each node's components ahead of its children.
 */
#include "SceneXml.h"

#include <cmath>

#include "platform/core/FloatText.h"

namespace citygen {

namespace {

// Used for names, template names and attribute values. Comments, layers, keys, component types and
// inner are written as they are, so they must already be valid XML.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

void WriteNode(std::string& out, const Node& n, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    if (!n.comment.empty()) out += pad + "<!-- " + n.comment + " -->\n";
    out += pad + "<object name=\"" + Escape(n.name) + "\"";
    if (!n.templateName.empty()) out += " template=\"" + Escape(n.templateName) + "\"";
    if (!n.layer.empty()) out += " layer=\"" + n.layer + "\"";
    if (!n.active) out += " active=\"false\"";
    // Fields at their defaults are left out. The test sees the unrounded value, so a position of
    // 0.0001 is still written, as "0 0 0".
    if (n.pos != eng::Vec3(0, 0, 0)) out += " pos=\"" + Vec(n.pos) + "\"";
    if (n.rot != eng::Vec3(0, 0, 0)) out += " rot=\"" + Vec(n.rot) + "\"";
    if (n.scale != eng::Vec3(1, 1, 1)) out += " scale=\"" + Vec(n.scale) + "\"";
    if (n.comps.empty() && n.children.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const Comp& c : n.comps) {
        out += pad + "  <" + c.type;
        for (const auto& [k, v] : c.attrs) out += " " + k + "=\"" + Escape(v) + "\"";
        if (c.inner.empty()) out += "/>\n";
        else out += ">" + c.inner + "</" + c.type + ">\n";
    }
    for (const Node& ch : n.children) WriteNode(out, ch, depth + 1);
    out += pad + "</object>\n";
}

}  // namespace

Comp& Comp::Set(const std::string& key, const std::string& value) {
    // Appends without looking for the key, so setting one twice writes the attribute twice.
    attrs.emplace_back(key, value);
    return *this;
}
Comp& Comp::Set(const std::string& key, float value) { return Set(key, Num(value)); }
Comp& Comp::Set(const std::string& key, int value) { return Set(key, std::to_string(value)); }
// The std::string is needed: a bare literal would convert to bool and pick this same overload,
// calling itself forever.
Comp& Comp::Set(const std::string& key, bool value) { return Set(key, std::string(value ? "true" : "false")); }
Comp& Comp::Set(const std::string& key, eng::Vec3 value) { return Set(key, Vec(value)); }

Node& Node::Child(const std::string& childName) {
    children.emplace_back();
    children.back().name = childName;
    return children.back();
}

Comp& Node::Add(const std::string& type) {
    // comps is a vector, so the returned reference holds only until the next Add on this node.
    comps.emplace_back();
    comps.back().type = type;
    return comps.back();
}

Node& Node::Mesh(const std::string& mesh, const std::string& material, bool castShadows) {
    Add("MeshFilter").Set("mesh", mesh);
    Comp& r = Add("MeshRenderer").Set("materials", material);
    if (!castShadows) r.Set("shadowCastingMode", std::string("Off"));
    return *this;
}

std::string Num(float v) {
    // 1.7504 becomes 1750.4, then 1750, then 1.75. A tiny negative such as -0.0004 rounds to minus
    // zero, which the next line replaces.
    float r = std::round(v * 1000.0f) / 1000.0f;
    if (r == 0) r = 0;  // no "-0"
    return eng::FormatFloat(r);
}

std::string Vec(eng::Vec3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

std::string Exact(eng::Vec3 v) {
    auto f = [](float x) { return eng::FormatFloat(x == 0 ? 0.0f : x); };
    return f(v.x) + " " + f(v.y) + " " + f(v.z);
}

std::string WriteScene(const std::vector<const Node*>& roots, const std::string& comment) {
    std::string out = "<scene>\n";
    if (!comment.empty()) out += "  <!-- " + comment + " -->\n";
    for (const Node* n : roots) WriteNode(out, *n, 1);
    out += "</scene>\n";
    return out;
}

}  // namespace citygen
