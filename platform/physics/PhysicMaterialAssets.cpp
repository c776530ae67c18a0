// Physic materials by name: content/physicmaterials/<name>.xml, root <PhysicMaterial> with the
// attributes dynamicFriction, staticFriction, bounciness, frictionCombine and bounceCombine.
// Colliders and the game's surface data name the same material and get the one shared instance,
// which is the key surface data is found by.
#include <memory>
#include <string>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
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
    auto bad = [&](const char* attr) {
        Log::Error(path + ": field \"" + attr + "\": bad value \"" + root.Attr(attr) + "\"");
    };
    for (auto [attr, out] : {std::pair<const char*, float*>{"dynamicFriction", &m->dynamicFriction},
                             {"staticFriction", &m->staticFriction},
                             {"bounciness", &m->bounciness}})
        if (root.HasAttr(attr) && !ParseFloat(root.Attr(attr), *out)) bad(attr);
    for (auto [attr, out] : {std::pair<const char*, CombineMode*>{"frictionCombine", &m->frictionCombine},
                             {"bounceCombine", &m->bounceCombine}})
        if (root.HasAttr(attr) && !EnumParse(root.Attr(attr), *out)) bad(attr);
    return m;
}

const bool kRegistered [[maybe_unused]] = (Assets::RegisterLoader<PhysicMaterial>(LoadPhysicMaterial), true);

}  // namespace
}  // namespace eng
