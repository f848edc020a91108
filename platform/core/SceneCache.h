#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/JsonFileCache.h"

namespace engine {

/// What a world keeps between its scene loads (SceneLoader::setCache): the
/// scene and prefab files as parsed, and each prefab's instances as expanded
/// for the "with" values they were given. A level is opened again for every
/// round, and the kit's prefabs are shared by every level: a load then reads
/// each file but parses and expands only what changed.
class SceneCache {
public:
    /// One prefab file's document and what its instances are built from.
    class Prefab {
    public:
        explicit Prefab(JsonFileCache::Document json);

        [[nodiscard]] const nlohmann::json& json() const noexcept { return *json_; }
        /// The OBJECT an instance with these "with" values (null: none)
        /// builds: the document itself when the prefab has no parameters and
        /// no repeats (prefabIsPlain), else its expansion (expandPrefab), kept
        /// for the next instance with the same values. `bytes` gets what the
        /// body measures (jsonTextBytes); an expansion of more than
        /// `maxBytes` is refused. Returns an error message, or nothing with
        /// `body` set.
        [[nodiscard]] std::optional<std::string> instance(const nlohmann::json* with,
                                                          std::shared_ptr<const nlohmann::json>& body,
                                                          std::size_t maxBytes, std::size_t& bytes);

    private:
        struct Expansion {
            std::optional<nlohmann::json> with;
            std::shared_ptr<const nlohmann::json> body;
            std::size_t bytes = 0;
        };
        JsonFileCache::Document json_;
        bool plain_ = false;
        std::size_t plainBytes_ = 0;  ///< the document's measure, for a plain prefab
        std::deque<Expansion> expansions_;  ///< newest last
    };

    /// The scene file's document (see JsonFileCache::read).
    [[nodiscard]] JsonFileCache::Document document(const std::string& path, std::string& error) {
        return files_.read(path, error);
    }
    /// The prefab file's record: the one kept while the file's text stays the
    /// same, a new one when it changed. Errors as for document().
    [[nodiscard]] std::shared_ptr<Prefab> prefab(const std::string& path, std::string& error);

private:
    JsonFileCache files_;
    std::unordered_map<std::string, std::shared_ptr<Prefab>> prefabs_;
};

/// Whether two JSON values are the same value of the same type: unlike ==,
/// 1 and 1.0 differ (a whole-number field refuses 1.0), and so do 0.0 and
/// -0.0.
[[nodiscard]] bool sameJson(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace engine
