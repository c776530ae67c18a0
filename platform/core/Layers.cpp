/*
 * Keeps the layer names and a collision matrix of one 32-bit mask per layer, all in static state
 * shared by the whole program. Loading parses the XML, resets both tables, then reads the names
 * before the collision rules, because the rules refer to layers by name.
 */
#include "platform/core/Layers.h"

#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/xml/Xml.h"

namespace eng {

int Layers::NameToLayer(std::string_view name) {
    // Undeclared layers hold empty names, so an empty search would otherwise match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[i] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) { return layer >= 0 && layer < kCount ? names_[layer] : std::string(); }

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

bool Layers::Collides(int a, int b) {
    if (a < 0 || b < 0 || a >= kCount || b >= kCount) return false;
    return (matrix_[a] >> b) & 1u;
}

void Layers::SetCollides(int a, int b, bool on) {
    if (a < 0 || b < 0 || a >= kCount || b >= kCount) return;
    if (on) {
        // Both rows are written so the matrix stays symmetric: Collides reads one row and must
        // answer the same for (a, b) and (b, a).
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    } else {
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    }
    ++version_;
}

void Layers::Reset() {
    for (int i = 0; i < kCount; ++i) {
        names_[i] = i == 0 ? "Default" : "";
        matrix_[i] = 0xffffffffu;
    }
    ++version_;
}

bool Layers::Load(const std::string& path) {
    std::string err;
    XmlDoc doc = XmlDoc::LoadFile(path, &err);
    if (!doc.IsValid()) {
        Log::Error(path + ": cannot read the layers: " + err);
        return false;
    }
    // The root goes back to text so that files and in-memory declarations share one reader.
    return LoadText(doc.Root().OuterXml(), path);
}

bool Layers::LoadText(std::string_view xml, std::string_view label) {
    std::string err;
    XmlDoc doc = XmlDoc::Parse(xml, &err);
    std::string where(label);
    if (!doc.IsValid()) {
        Log::Error(where + ": cannot read the layers: " + err);
        return false;
    }
    // Resetting only after a successful parse leaves the current layers in place when the text is
    // unreadable.
    Reset();
    for (XmlNode n : doc.Root().Children("layer")) {
        int index;
        std::string name = n.Attr("name");
        if (!ParseInt(n.Attr("index"), index) || index < 0 || index >= kCount || name.empty()) {
            Log::Error(where + ": bad layer \"" + name + "\" at index \"" + n.Attr("index") + "\"");
            continue;
        }
        // A repeated index keeps the last name given, and index 0 can be renamed from "Default".
        names_[index] = name;
    }
    for (XmlNode n : doc.Root().Children("ignore")) {
        int a = NameToLayer(n.Attr("a")), b = NameToLayer(n.Attr("b"));
        if (a < 0 || b < 0) {
            Log::Error(where + ": collision rule names an unknown layer \"" + n.Attr("a") + "\" / \"" + n.Attr("b") + "\"");
            continue;
        }
        SetCollides(a, b, false);
    }
    ++version_;
    return true;
}

}  // namespace eng
