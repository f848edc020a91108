#include "race/MadeLevelScene.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/core/SceneCatalog.h"
#include "platform/core/World.h"
#include "race/LevelMaker.h"

#if !defined(__EMSCRIPTEN__)
#include <filesystem>
#include <thread>
#endif

namespace race {

namespace {

constexpr std::string_view kFilePrefix = "race-made-level";

/// Where made levels are written: the temporary folder (the page's is its
/// in-memory file system's).
std::string madeFolder() {
#if defined(__EMSCRIPTEN__)
    return "/tmp";
#else
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::string(".") : folder.string();
#endif
}

/// A tag for this writer's temporary file, so that balance threads that make
/// the same level at once never write into one file.
std::string writerTag() {
#if defined(__EMSCRIPTEN__)
    return "page";
#else
    return std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
#endif
}

/// Writes the file whole: into a temporary beside it, then renamed over it.
bool writeWhole(const std::string& path, const std::string& text) {
    const std::string partial = path + "." + writerTag() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            std::remove(partial.c_str());
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

std::uint64_t fnv1a(std::string_view text) noexcept {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return hash;
}

/// The catalog with its made-level scene pointing at `path`.
engine::SceneCatalog withMadeScene(const engine::SceneCatalog& catalog, const std::string& path) {
    engine::SceneCatalog updated;
    updated.setPrefabFolder(catalog.prefabFolder());
    for (const auto& entry : catalog.entries())
        if (entry.name != kMadeLevelSceneName) updated.add(entry.name, entry.path, entry.tutorial);
    updated.add(kMadeLevelSceneName, path);
    return updated;
}

}  // namespace

std::optional<std::string> writeMadeLevel(int level, const MadeLevel& made, std::string& path) {
    // The name holds the text's hash too: makers of other kits (a test's
    // fixture levels) never share a file with this one.
    const std::string text = made.text();
    path = madeFolder() + "/" + std::string(kFilePrefix) + std::to_string(level) + "-" +
           std::to_string(fnv1a(text)) + ".json";
    if (!writeWhole(path, text)) return path + ": the made level cannot be written";
    return std::nullopt;
}

int useMadeLevelFile(engine::World& world, const std::string& path) {
    world.setCatalog(withMadeScene(world.catalog(), path));
    return world.catalog().indexOf(kMadeLevelSceneName);
}

int preparedMadeLevel(const engine::World& world) noexcept {
    const int index = world.catalog().indexOf(kMadeLevelSceneName);
    if (index < 0) return 0;
    const std::string& path = world.catalog().at(index)->path;
    const auto at = path.rfind(kFilePrefix);
    if (at == std::string::npos) return 0;
    long long level = 0;
    for (std::size_t i = at + kFilePrefix.size(); i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i)
        level = level * 10 + (path[i] - '0');
    return level <= kLastMadeLevel ? static_cast<int>(level) : 0;
}

std::optional<std::string> prepareMadeLevel(engine::World& world, int level, int& sceneIndex) {
    if (level >= kFirstMadeLevel && preparedMadeLevel(world) == level) {
        sceneIndex = world.catalog().indexOf(kMadeLevelSceneName);
        return std::nullopt;
    }
    LevelKit kit;
    if (auto error = readLevelKit(world.catalog(), kit)) return error;
    MadeLevel made;
    if (auto error = makeLevel(level, kit, world, world.catalog().prefabFolder(), made)) return error;
    std::string path;
    if (auto error = writeMadeLevel(level, made, path)) return error;
    sceneIndex = useMadeLevelFile(world, path);
    return std::nullopt;
}

}  // namespace race
