#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The scenes of the build in index order: 0 is the boot scene, the level
/// scenes follow from 1, other scenes (the consent scene) are opened by name.
class SceneCatalog {
public:
    struct Entry {
        std::string name;  ///< e.g. "Level1", "GoogleUmpScene"
        std::string path;  ///< scene file
        /// A level that teaches: played in its turn, but not again when the
        /// levels start over past the last ("tutorial": true in the file).
        bool tutorial = false;
    };

    /// Reads a catalog file {"scenes": [{"name": ..., "file": ...}, ...]}; file
    /// paths are relative to the catalog's folder; an entry may add
    /// "tutorial": true or false. On failure returns nothing and sets error.
    [[nodiscard]] static std::optional<SceneCatalog> load(const std::string& path,
                                                         std::string& error);

    void add(std::string name, std::string path, bool tutorial = false);
    [[nodiscard]] const Entry* at(int index) const noexcept;
    /// Index of the named scene, or -1.
    [[nodiscard]] int indexOf(std::string_view name) const noexcept;
    [[nodiscard]] int size() const noexcept { return static_cast<int>(entries_.size()); }
    [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return entries_; }
    /// The folder of prefab files ("prefabs" beside the catalog by default).
    [[nodiscard]] const std::string& prefabFolder() const noexcept { return prefabFolder_; }
    void setPrefabFolder(std::string folder) { prefabFolder_ = std::move(folder); }

private:
    std::vector<Entry> entries_;
    std::string prefabFolder_;
};

/// Reads a whole file; nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> readTextFile(const std::string& path);
/// The folder part of a path ("" for a bare file name).
[[nodiscard]] std::string folderOf(const std::string& path);
/// Joins a folder and a relative path.
[[nodiscard]] std::string joinPath(const std::string& folder, const std::string& relative);

}  // namespace engine
