// Render textures by name: content/rendertextures/<name>.xml holds
//   <renderTexture width="256" height="128" depth="24" hdr="false"/>
// The same instance also answers texture fields of that name (a raw image showing what a camera
// draws), provided the render texture was named first, as a camera's target.
#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Content.h"
#include "platform/core/FloatText.h"
#include "platform/render/Texture.h"
#include "platform/xml/Xml.h"

namespace eng {

namespace {

const bool g_rtRegistered [[maybe_unused]] = [] {
    Assets::RegisterLoader<RenderTexture>([](std::string_view name, std::string* err) -> std::shared_ptr<RenderTexture> {
        std::string path = App::ContentDir() + "/rendertextures/" + std::string(name) + ".xml";
        std::string text;
        if (!Content::ReadFile(path, text)) {
            if (err) *err = "no render texture file " + path;
            return nullptr;
        }
        std::string perr;
        XmlDoc doc = XmlDoc::Parse(text, &perr);
        if (!doc.Root() || doc.Root().Name() != "renderTexture") {
            if (err) *err = path + ": not a render texture description " + perr;
            return nullptr;
        }
        XmlNode r = doc.Root();
        auto num = [&](const char* key, int def) {
            int v = def;
            return ParseInt(r.Attr(key), v) ? v : def;
        };
        auto rt = std::make_shared<RenderTexture>(num("width", 256), num("height", 256), num("depth", 24), r.Attr("hdr") == "true");
        rt->name = std::string(name);
        Assets::Add<Texture>(name, std::static_pointer_cast<Texture>(rt));
        return rt;
    });
    return true;
}();

}  // namespace
}  // namespace eng
