#pragma once
// The loaders of the animation assets: content/<folder>/<name>.xml read and parsed, every error
// the parser reports logged with the file's path. Null (with *error) for a bad name, a missing
// file or a text that is not the asset at all.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"

namespace eng {

template <class T>
std::shared_ptr<T> LoadAnimationFile(const char* folder, const char* what, std::string_view name, std::string* error,
                                     const std::function<std::shared_ptr<T>(const std::string&, std::vector<std::string>&)>& parse) {
    if (name.empty() || name.find("..") != std::string_view::npos || name.find('/') != std::string_view::npos) {
        if (error) *error = std::string("bad ") + what + " name";
        return nullptr;
    }
    std::string path = App::ContentDir() + "/" + folder + "/" + std::string(name) + ".xml", text;
    if (!Content::ReadFile(path, text)) {
        if (error) *error = path + ": no such " + what;
        return nullptr;
    }
    std::vector<std::string> errors;
    std::shared_ptr<T> asset = parse(text, errors);
    for (const std::string& e : errors) Log::Error(path + ": " + e);
    if (!asset && error) *error = path + ": not a " + what;
    return asset;
}

}  // namespace eng
