#pragma once
// Named assets (meshes, materials, textures, clips, ...). Each facility registers a loader for its
// asset type; content references assets by name and gets the shared instance.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace eng {

class Assets {
public:
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(std::string_view name, std::string* error)>;

    template <class T>
    static void RegisterLoader(Loader<T> loader) {
        Loaders()[typeid(T)] = [loader](std::string_view n, std::string* e) -> std::shared_ptr<void> {
            return loader(n, e);
        };
    }
    // The cached asset of that name, loaded on first use; null (with *error set) when it cannot be had.
    template <class T>
    static std::shared_ptr<T> Get(std::string_view name, std::string* error = nullptr) {
        return std::static_pointer_cast<T>(GetErased(typeid(T), name, error));
    }
    template <class T>
    static void Add(std::string_view name, std::shared_ptr<T> asset) {
        Cache()[{std::type_index(typeid(T)), std::string(name)}] = std::move(asset);
    }
    template <class T>
    static std::string NameOf(const std::shared_ptr<T>& asset) {
        return NameOfErased(asset.get());
    }
    // Drops the cache (loaders stay).
    static void Clear();

private:
    using ErasedLoader = std::function<std::shared_ptr<void>(std::string_view, std::string*)>;
    static std::map<std::type_index, ErasedLoader>& Loaders();
    static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& Cache();
    static std::shared_ptr<void> GetErased(std::type_index type, std::string_view name, std::string* error);
    static std::string NameOfErased(const void* p);
};

}  // namespace eng
