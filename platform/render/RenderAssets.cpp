// Render assets by name: meshes (a generator text such as "box 2 1 4", or a glTF file
// content/meshes/<name>.glb for a name without spaces), textures
// (content/textures/<name>.png) and materials (content/materials/<name>.xml).
#include <filesystem>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
#include "platform/mesh/MeshFile.h"
#include "platform/mesh/MeshGen.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace eng {

namespace {

// Installs one loader per asset type. Each returns null on failure, and the bool result exists
// only so that a static initializer can call this.
bool RegisterRenderLoaders() {
    Assets::RegisterLoader<Mesh>([](std::string_view name, std::string* err) -> std::shared_ptr<Mesh> {
        // A space marks a generator text, so "box 2 1 4" never touches the disk.
        if (name.find(' ') == std::string_view::npos) {
            const std::string path = App::ContentDir() + "/meshes/" + std::string(name) + ".glb";
            // An existing file decides the outcome: if it fails to load, the null result is
            // returned and the generator is not tried. Without a file, the plain name still goes
            // to the generator below.
            if (std::filesystem::exists(path)) {
                auto m = MeshFile::LoadGlb(path, err);
                if (m) m->name = std::string(name);
                return m;
            }
        }
        return MeshGen::FromSpec(name, err);
    });
    Assets::RegisterLoader<Texture>([](std::string_view name, std::string* err) -> std::shared_ptr<Texture> {
        std::string path = App::ContentDir() + "/textures/" + std::string(name) + ".png";
        if (!std::filesystem::exists(path)) {
            // The message is optional, as callers may pass no err.
            if (err) *err = "no texture file " + path;
            return nullptr;
        }
        auto t = Texture2D::LoadPng(path, err);
        if (t) t->name = std::string(name);
        return t;
    });
    Assets::RegisterLoader<Material>([](std::string_view name, std::string* err) -> std::shared_ptr<Material> {
        std::string path = App::ContentDir() + "/materials/" + std::string(name) + ".xml";
        std::string text;
        if (!Content::ReadFile(path, text)) {
            if (err) *err = "no material file " + path;
            return nullptr;
        }
        return Material::FromXml(text, name, err);
    });
    return true;
}

// Initializing this constant runs the registration during static initialization, with no explicit
// call; nothing reads the value.
const bool g_registered [[maybe_unused]] = RegisterRenderLoaders();

}  // namespace
}  // namespace eng
