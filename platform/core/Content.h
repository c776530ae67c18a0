#pragma once
// Content files: scenes (content/scenes/<Name>.scene.xml) and templates
// (content/templates/<Name>.xml). An <object> element holds name, tag, layer, active, pos, rot
// (Euler degrees), scale, its components (an element per component, named by type, with field
// attributes and record children) and its child <object>s. References are paths inside the file
// ("Car/Wheels/FL" from a top-level object of a scene; "Wheels/FL" below a template's root, "."
// for the root itself) or template names. An <object> with a "template" attribute starts as a
// copy of that template (its name unless one is given); its own attributes, components and child
// objects then apply on top. Errors name the file, the object path and the field; loading goes
// on with defaults. Objects nest at most kMaxDepth levels deep: a deeper object is reported and
// left out with everything below it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"

namespace eng {

class Content {
public:
    // The deepest nesting of objects (and of groups in text tables) that content may use.
    static constexpr int kMaxDepth = 100;

    // Loads a scene's top-level objects into the world (callbacks run before this returns). A scene
    // whose root names another scene in "with" (<scene with="City">) plays in that one: it loads
    // first, into the same scene id.
    static std::vector<SceneObject*> LoadScene(World& w, std::string_view name, int sceneId = 0);
    static std::vector<SceneObject*> LoadSceneText(World& w, std::string_view xml, std::string_view label,
                                                   int sceneId = 0);
    static bool SceneExists(std::string_view name);
    // The scene named by the "world" attribute of a scene's root element: the main scene names the
    // demo world that a run without --scene loads on top of it. Empty when there is none.
    static std::string WorldOf(std::string_view scene);
    static std::vector<std::string> SceneNames();
    static std::string ScenePath(std::string_view name);

    // The template of that name, loaded from content on first use; null (logged) when missing.
    static SceneObject* Template(World& w, std::string_view name);
    static SceneObject* TemplateFromText(World& w, std::string_view xml, std::string_view name);

    // Read-only text resources (content/text/<name>.xml or .txt); false when missing.
    static bool Text(std::string_view name, std::string& out);
    static bool ReadFile(const std::string& path, std::string& out);
};

}  // namespace eng
