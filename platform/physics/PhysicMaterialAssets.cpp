// Physic materials by name: content/physicmaterials/<name>.xml, root <PhysicMaterial> with the
// attributes dynamicFriction, staticFriction, bounciness, frictionCombine and bounceCombine.
// Colliders and the game's surface data name the same material and get the one shared instance,
// which is the key surface data is found by.
#include <memory>
#include <string>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
#include "platform/core/Fields.h"
#include "platform/core/FloatText.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/xml/Xml.h"

namespace eng {
namespace {

std::shared_ptr<PhysicMaterial> LoadPhysicMaterial(std::string_view name, std::string* err) {
    if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
        if (err) *err = "a physic material name cannot hold a path";
        return nullptr;
    }
    const std::string path = App::ContentDir() + "/physicmaterials/" + std::string(name) + ".xml";
    std::string text;
    if (!Content::ReadFile(path, text)) {
        if (err) *err = "no physic material file " + path;
        return nullptr;
    }
    XmlDoc doc = XmlDoc::Parse(text, err);
    if (!doc.IsValid()) return nullptr;
    XmlNode root = doc.Root();
    auto m = std::make_shared<PhysicMaterial>(std::string(name));
    if (root.Name() != "PhysicMaterial") {
        // Colliders and surfaces still share one material of this name, with the default values.
        Log::Error(path + ": the root element is <" + root.Name() + ">, not <PhysicMaterial>; using the default "
                   "friction and bounciness");
        return m;
    }
    auto bad = [&](const char* attr) {
        Log::Error(path + ": field \"" + attr + "\": bad value \"" + root.Attr(attr) + "\"");
    };
    const PhysicMaterial defaults;
    struct Value {
        const char* attr;
        float* out;
        float def;
        FloatRange range;
    };
    for (const Value& v : {Value{"dynamicFriction", &m->dynamicFriction, defaults.dynamicFriction, FloatRange::AtLeast(0)},
                           Value{"staticFriction", &m->staticFriction, defaults.staticFriction, FloatRange::AtLeast(0)},
                           Value{"bounciness", &m->bounciness, defaults.bounciness, FloatRange::AtLeast(0, 1)}}) {
        if (!root.HasAttr(v.attr)) continue;
        if (!ParseFloat(root.Attr(v.attr), *v.out)) {
            bad(v.attr);
        } else if (!v.range.Holds(*v.out)) {
            Log::Error(path + ": field \"" + v.attr + "\": " + FormatFloat(*v.out) + " is not " + v.range.Text() +
                       "; using " + FormatFloat(v.def));
            *v.out = v.def;
        }
    }
    for (auto [attr, out] : {std::pair<const char*, CombineMode*>{"frictionCombine", &m->frictionCombine},
                             {"bounceCombine", &m->bounceCombine}})
        if (root.HasAttr(attr) && !EnumParse(root.Attr(attr), *out)) bad(attr);
    return m;
}

const bool kRegistered [[maybe_unused]] = (Assets::RegisterLoader<PhysicMaterial>(LoadPhysicMaterial), true);

}  // namespace
}  // namespace eng
