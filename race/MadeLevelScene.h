#pragma once

#include <optional>
#include <string>

namespace engine {
class World;
}

namespace race {

/// The catalog's name of the scene that plays made levels.
inline constexpr const char* kMadeLevelSceneName = "MadeLevel";

/// Makes level `level` (past the handmade ones) from the world's catalog and
/// kit, writes it as a scene file in the temporary folder and points the
/// catalog's made-level scene at it (added after every other scene when the
/// catalog has none, so level and scene indices stay as they were). Sets
/// `sceneIndex` to that scene's index. A level already prepared is not made
/// again. Returns an error message; the catalog stays as it was then.
[[nodiscard]] std::optional<std::string> prepareMadeLevel(engine::World& world, int level, int& sceneIndex);

struct MadeLevel;

/// Writes a made level as a scene file in the temporary folder and sets
/// `path` to it. Returns an error message.
[[nodiscard]] std::optional<std::string> writeMadeLevel(int level, const MadeLevel& made, std::string& path);

/// Points the world's catalog at a made level's scene file as its made-level
/// scene and returns that scene's index.
int useMadeLevelFile(engine::World& world, const std::string& path);

/// The level a made-level scene plays (its scene file "...race-made-level<N>-<hash>.json"), or 0.
[[nodiscard]] int preparedMadeLevel(const engine::World& world) noexcept;

}  // namespace race
