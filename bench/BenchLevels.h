#pragma once

// Levels for the benchmarks, made from level 1 with more runners: the
// runners beyond level 1's own six are AI runners in lanes across the
// course, a few metres apart along it, each with its distance meter. The
// level is written to a folder of its own next to links to the real levels
// folder's files, and is the folder's scene 1, as level 1 is in the game.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bench {

inline const std::string kLevelsFolder = std::string(RACE_SOURCE_DIR) + "/levels";

/// The default of parameter `name` of a kit prefab.
inline nlohmann::json prefabDefault(const std::string& prefab, const std::string& name) {
    std::ifstream in(kLevelsFolder + "/prefabs/" + prefab + ".json");
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("params")) return nullptr;
    return doc["params"].value(name, nlohmann::json());
}

/// Writes a levels folder whose scene 1 is level 1 with `runners` runners
/// (at least level 1's six), and returns its path, or nothing on failure.
/// The kit's field builds level 1's six; the others are added to the field
/// as children of its instance, and the HUD gets a meter for each.
inline std::optional<std::string> levelWithRunners(int runners) {
    namespace fs = std::filesystem;
    using nlohmann::json;
    std::ifstream in(kLevelsFolder + "/level1.json");
    json level = json::parse(in, nullptr, false);
    if (level.is_discarded()) return std::nullopt;
    json* field = nullptr;
    json* hud = nullptr;
    for (json& root : level["objects"]) {
        if (root.value("prefab", "") == "race_field") field = &root;
        if (root.value("prefab", "") == "race_hud") hud = &root;
    }
    json meters = prefabDefault("race_hud", "meters");
    if (field == nullptr || hud == nullptr || !meters.is_array()) return std::nullopt;
    const int own = (*field)["with"].value("runners", 6);
    meters.erase(meters.begin() + own, meters.end());
    json& children = (*field)["children"] = json::array();
    for (int i = own; i < runners; ++i) {
        const std::string name = "AI" + std::to_string(i);
        const double lane = -3.6 + 1.2 * (i % 7);
        const double along = 0.002 * (i / 7);  // rows of seven, a little ahead of each other
        children.push_back(
            {{"name", name},
             {"prefab", "ai_runner"},
             {"set", {{"SplineFollower", {{"motionOffset", {lane, 6.02}}, {"startPosition", along}}}}}});
        meters.push_back({{"runner", name}, {"player", false}, {"y", 40 + 34 * i}, {"index", i}});
    }
    (*hud)["with"]["runners"] = runners;
    (*hud)["with"]["meters"] = meters;
    // A folder of this process's own: benchmarks of other builds may be
    // writing theirs at the same time. It goes when the process ends.
    const fs::path folder = fs::temp_directory_path() / ("race-bench-" + std::to_string(runners) +
                                                         "-runners-" + std::to_string(::getpid()));
    static struct Cleanup {
        std::vector<fs::path> folders;
        ~Cleanup() {
            std::error_code ignored;
            for (const auto& f : folders) fs::remove_all(f, ignored);
        }
    } cleanup;
    if (std::find(cleanup.folders.begin(), cleanup.folders.end(), folder) == cleanup.folders.end())
        cleanup.folders.push_back(folder);
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (error) return std::nullopt;
    for (const auto& entry : fs::directory_iterator(kLevelsFolder)) {
        const auto name = entry.path().filename();
        if (name == "scenes.json") continue;
        fs::create_symlink(entry.path(), folder / name, error);
        if (error) return std::nullopt;
    }
    std::ofstream(folder / "runners.json") << level.dump();
    std::ofstream(folder / "scenes.json") << json{
        {"scenes", {{{"name", "Boot"}, {"file", "boot.json"}}, {{"name", "Level1"}, {"file", "runners.json"}}}}};
    return folder.string();
}

/// The levels folder for a runner count: the game's own for level 1's six.
inline std::optional<std::string> levelsFolderFor(int runners) {
    return runners == 6 ? std::optional(kLevelsFolder) : levelWithRunners(runners);
}

}  // namespace bench
