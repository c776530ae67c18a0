/*
 * Turns scene and template XML into objects in a World, and reads the content folder's files. A
 * load runs in a fixed order: Build makes the tree of objects and components, then the deferred
 * work runs, then FinishBuild is called for each root, and for scenes ActivateTrees comes last.
 * Deferred work can look up objects further down the text because it waits until the tree stands.
 * Templates are read on first request and then found in the World. Mistakes inside a readable text
 * are logged with the object's path, and loading goes on.
 */
#include "platform/core/Content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/App.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/xml/Xml.h"

namespace eng {

namespace {

// Builds the objects of one scene or template text and serves as the context its fields are parsed
// with. roots_ collects the top objects, path_ follows the object being built, and templateRoot_
// switches FindObject to a template's own tree.
class Loader : public LoadContext {
public:
    Loader(World& w, std::string label) : w_(w), label_(std::move(label)) {}

    void Error(std::string_view message) override {
        Log::Error(label_ + ": " + (path_.empty() ? std::string("(file)") : path_) + ": " + std::string(message));
    }
    void Defer(std::function<void()> work) override { deferred_.push_back({path_, std::move(work)}); }

    SceneObject* FindObject(std::string_view path) override {
        if (templateRoot_) {
            // Inside a template, paths start below its root ("." is the root itself).
            if (path == ".") return templateRoot_;
            if (Transform* t = templateRoot_->transform()->Find(path)) return t->object();
            return path.find('/') == std::string_view::npos ? Content::Template(w_, path) : nullptr;
        }
        // For "Door/Handle" this looks for roots named Door and for Handle below each, going on to
        // the next Door when one has none. Only a path without a slash may name a template.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (SceneObject* r : roots_) {
            if (r->name != first) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->object();
        }
        if (slash == std::string_view::npos) return Content::Template(w_, path);
        return nullptr;
    }

    // depth counts from 1 for a top-level object (or a template's root).
    SceneObject* Build(const XmlNode& n, Transform* parent, bool isTemplate, std::string_view defaultName,
                       int depth = 1) {
        const bool instance = n.HasAttr("template");
        const std::string tname = n.Attr("template");
        // An instance without a name of its own takes its template's name.
        std::string name = n.Attr("name", instance ? std::string_view(tname) : defaultName);
        // path_ makes error messages name the object; the old value is restored at the end for the
        // siblings.
        std::string savedPath = path_;
        path_ = path_.empty() ? name : path_ + "/" + name;
        SceneObject* o = nullptr;
        if (instance) {
            if (SceneObject* t = Content::Template(w_, tname)) {
                o = w_.CloneForBuild(t, parent, isTemplate);
                o->name = name;
            } else {
                Error("missing template \"" + tname + "\"");
            }
        }
        // Also reached when the template is missing, so the object's own attributes, components
        // and children still have a place.
        if (!o) o = w_.NewObject(name, parent, isTemplate);
        if (!parent) roots_.push_back(o);
        for (auto& [key, value] : n.Attrs()) {
            if (key == "name" || key == "template") continue;
            bool ok = true;
            if (key == "tag") o->tag = value;
            else if (key == "layer") {
                int l = Layers::NameToLayer(value);
                // Declared names come first; otherwise the text may be a plain number, so "7"
                // gives layer 7 unless a layer bears that name.
                if (l < 0 && !ParseInt(value, l)) Error("layer \"" + value + "\" is not declared");
                else o->SetLayer(l);
            } else if (key == "active") {
                bool a = true;
                ok = FieldTraits<bool>::Parse(value, a, *this);
                o->SetActive(a);
            } else if (key == "pos") {
                Vec3 p;
                ok = FieldTraits<Vec3>::Parse(value, p, *this);
                // A bad value leaves the position as it was, for an instance the one its clone
                // came with.
                if (ok) o->transform()->SetLocalPosition(p);
            } else if (key == "rot") {
                Quat q;
                ok = FieldTraits<Quat>::Parse(value, q, *this);
                if (ok) o->transform()->SetLocalRotation(q);
            } else if (key == "scale") {
                Vec3 s;
                ok = FieldTraits<Vec3>::Parse(value, s, *this);
                if (ok) o->transform()->SetLocalScale(s);
            } else {
                Error("unknown object attribute \"" + key + "\"");
                continue;
            }
            if (!ok) Error("field \"" + key + "\": bad value \"" + value + "\"");
        }
        for (XmlNode c : n.Children()) {
            std::string kind = c.Name();
            if (kind == "object") continue;
            const TypeInfo* t = TypeRegistry::Find(kind);
            if (!t) {
                Error("unknown component type \"" + kind + "\"");
                continue;
            }
            if (!t->create) {
                Error("component type \"" + kind + "\" cannot be created");
                continue;
            }
            Component* comp = w_.NewComponent(o, *t);
            if (c.HasAttr("enabled")) {
                bool e = true;
                if (!FieldTraits<bool>::Parse(c.Attr("enabled"), e, *this)) Error("field \"enabled\": bad value");
                comp->SetEnabled(e);
            }
            ParseRecord(t->GetFields(), comp, c, *this, kind, true);
        }
        for (XmlNode c : n.Children("object")) {
            // Bounds the recursion. With a limit of 3, an object at depth 3 logs the error once
            // and gets no child objects.
            if (depth >= Content::kMaxDepth) {
                Error("objects nest deeper than " + std::to_string(Content::kMaxDepth) +
                      " levels; the deeper ones are left out");
                break;
            }
            Build(c, o->transform(), isTemplate, "Object", depth + 1);
        }
        path_ = savedPath;
        return o;
    }

    void ResolveDeferred() {
        for (size_t i = 0; i < deferred_.size(); ++i) {
            // Puts back the path the work was deferred under, so its errors name the right object.
            path_ = deferred_[i].first;
            deferred_[i].second();
        }
        deferred_.clear();
        path_.clear();
    }

    std::vector<SceneObject*>& roots() { return roots_; }
    void SetTemplateRoot(SceneObject* r) { templateRoot_ = r; }

private:
    World& w_;
    std::string label_;
    std::string path_;
    std::vector<SceneObject*> roots_;
    SceneObject* templateRoot_ = nullptr;
    std::vector<std::pair<std::string, std::function<void()>>> deferred_;
};

std::string Dir(const char* sub) { return App::ContentDir() + "/" + sub; }

}  // namespace

// Fills out only on success, so a caller may try several paths with the same string. An empty file
// counts as success.
bool Content::ReadFile(const std::string& path, std::string& out) {
    // A folder opens like a file on Linux and reads as empty: only regular files (or what a link
    // points at) are read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) return false;
    out = ss.str();
    return true;
}

std::string Content::ScenePath(std::string_view name) { return Dir("scenes") + "/" + std::string(name) + ".scene.xml"; }

bool Content::SceneExists(std::string_view name) {
    // The name must be a bare file name: "a/b" is refused, and so is "cave..2", because it
    // contains two dots in a row.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(ScenePath(name), ec);
}

std::string Content::WorldOf(std::string_view scene) {
    std::string text;
    if (!SceneExists(scene) || !ReadFile(ScenePath(scene), text)) return {};
    XmlDoc doc = XmlDoc::Parse(text);
    return doc.IsValid() ? doc.Root().Attr("world") : std::string();
}

std::vector<std::string> Content::SceneNames() {
    std::vector<std::string> v;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(Dir("scenes"), ec)) {
        std::string f = e.path().filename().string();
        // For "cave.scene.xml" the last 10 characters match and "cave" is kept; a file named just
        // ".scene.xml" is left out.
        const std::string ext = ".scene.xml";
        if (f.size() > ext.size() && f.compare(f.size() - ext.size(), ext.size(), ext) == 0)
            v.push_back(f.substr(0, f.size() - ext.size()));
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<SceneObject*> Content::LoadSceneText(World& w, std::string_view xml, std::string_view label, int sceneId) {
    std::string err;
    XmlDoc doc = XmlDoc::Parse(xml, &err);
    if (!doc.IsValid()) {
        Log::Error(std::string(label) + ": cannot read the scene: " + err);
        return {};
    }
    // A scene that plays in another one ("with") loads that one first, into the same scene id.
    if (const std::string with = doc.Root().Attr("with"); !with.empty()) {
        static int depth = 0;
        // Counts the nested loads in progress. A scene that names itself is loaded once for the
        // caller and 8 times through "with" before this stops it.
        if (depth >= 8) {
            Log::Error(std::string(label) + ": scenes name each other in \"with\"; " + with + " is not loaded again");
        } else {
            ++depth;
            // The other scene is built and activated before this one's objects are made, and its
            // roots are not among those returned.
            LoadScene(w, with, sceneId);
            --depth;
        }
    }
    Loader l(w, std::string(label));
    for (XmlNode n : doc.Root().Children()) {
        if (n.Name() != "object") {
            l.Error("unexpected element <" + n.Name() + "> at the top of the scene");
            continue;
        }
        SceneObject* o = l.Build(n, nullptr, false, "Object");
        o->SetSceneId(sceneId);
    }
    std::vector<SceneObject*> roots = l.roots();
    // Covers the whole trees, since the loop above gives the id only to the top objects.
    std::function<void(SceneObject*)> setScene = [&](SceneObject* o) {
        o->SetSceneId(sceneId);
        for (Transform* c : o->transform()->children()) setScene(c->object());
    };
    for (SceneObject* r : roots) setScene(r);
    // Runs once all the roots exist, so a path may lead to any of them; FinishBuild and activation
    // come after the references are resolved.
    l.ResolveDeferred();
    for (SceneObject* r : roots) w.FinishBuild(r);
    w.ActivateTrees(roots);
    return roots;
}

std::vector<SceneObject*> Content::LoadScene(World& w, std::string_view name, int sceneId) {
    if (!SceneExists(name)) {
        Log::Error("Scene \"" + std::string(name) + "\" is not in the content");
        return {};
    }
    std::string path = ScenePath(name), text;
    if (!ReadFile(path, text)) {
        Log::Error(path + ": cannot read the file");
        return {};
    }
    return LoadSceneText(w, text, path, sceneId);
}

SceneObject* Content::TemplateFromText(World& w, std::string_view xml, std::string_view name) {
    std::string err;
    XmlDoc doc = XmlDoc::Parse(xml, &err);
    std::string label = "template " + std::string(name);
    if (!doc.IsValid() || doc.Root().Name() != "object") {
        Log::Error(label + ": cannot read the template: " + (err.empty() ? "the root must be <object>" : err));
        return nullptr;
    }
    Loader l(w, label);
    SceneObject* root = l.Build(doc.Root(), nullptr, true, name);
    root->name = std::string(name);
    // Makes paths start below root, which the deferred work relies on, so it is set before that
    // runs.
    l.SetTemplateRoot(root);
    w.AddTemplate(root);  // registered first: references to itself resolve
    l.ResolveDeferred();
    w.FinishBuild(root);
    return root;
}

// A template already in the World wins over the file, which is read only when none has that name
// yet. A missing file gives null without a log entry, leaving the report to the caller.
SceneObject* Content::Template(World& w, std::string_view name) {
    if (SceneObject* t = w.FindTemplate(name)) return t;
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return nullptr;
    std::string path = Dir("templates") + "/" + std::string(name) + ".xml", text;
    if (!ReadFile(path, text)) return nullptr;
    return TemplateFromText(w, text, name);
}

bool Content::Text(std::string_view name, std::string& out) {
    // Slashes are allowed, unlike in scene and template names, so texts may lie in subfolders.
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    // Tried in this order: "intro" finds intro.xml before intro.txt, and the empty ending lets a
    // name carry its own extension.
    for (const char* ext : {".xml", ".txt", ""})
        if (ReadFile(Dir("text") + "/" + std::string(name) + ext, out)) return true;
    return false;
}

}  // namespace eng
