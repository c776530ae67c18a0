/*
 * Finds assets by type and name: the cache answers first, then the type's loader runs and its
 * result is kept, so callers share one instance until Clear. Both maps are function-local statics,
 * ready on first use.
 */
#include "platform/core/Assets.h"

namespace eng {

std::map<std::type_index, Assets::ErasedLoader>& Assets::Loaders() {
    static std::map<std::type_index, ErasedLoader> loaders;
    return loaders;
}

std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& Assets::Cache() {
    static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    return cache;
}

std::shared_ptr<void> Assets::GetErased(std::type_index type, std::string_view name, std::string* error) {
    auto key = std::make_pair(type, std::string(name));
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto l = Loaders().find(type);
    if (l == Loaders().end()) {
        if (error) *error = "no loader for this kind of asset";
        return nullptr;
    }
    std::string err;
    auto asset = l->second(name, &err);
    if (!asset) {
        if (error) *error = err.empty() ? "asset not found" : err;
        return nullptr;
    }
    // Only a success is kept; after a failure the next request runs the loader again.
    cache[key] = asset;
    return asset;
}

std::string Assets::NameOfErased(const void* p) {
    if (!p) return {};
    // A walk through the cache by address; an asset not kept there gets an empty name.
    for (auto& [k, v] : Cache())
        if (v.get() == p) return k.second;
    return {};
}

void Assets::Clear() { Cache().clear(); }

}  // namespace eng
