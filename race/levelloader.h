#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"

namespace engine {
class SceneCatalog;
class World;
}  // namespace engine

namespace race {

/// The boot loader: at app start opens the level stored under "Levels"
/// (level 1 at first launch).
class levelloader final : public engine::Component {
public:
    std::int32_t levelNo = 0;  ///< the stored level number read at start

    void onCreate() override;
};

/// How many level scenes the build has: the catalog's scenes from index 1 on
/// whose names start with "Level", up to the first that does not (the boot
/// scene is index 0; the consent scene is listed after the levels).
[[nodiscard]] int levelSceneCount(const engine::SceneCatalog& catalog) noexcept;

/// The level scenes of a build as the level numbers meet them.
struct LevelScenes {
    int count = 0;  ///< level scenes 1..count
    /// The scenes played again past the last level, in order: every level
    /// scene not marked a tutorial (all of them when every one is marked).
    std::vector<int> replayed;
};

[[nodiscard]] LevelScenes levelScenes(const engine::SceneCatalog& catalog);

/// The handmade scene that plays a level number. Level n is scene n while
/// there is one; past the last level scene (where loadLevel plays made
/// levels, and this is its fallback) the levels that are no tutorials start
/// over (with tutorials 1 and 2 of 12, level 13 plays on scene 3, level 23
/// on scene 3 again), so the game goes on and the number keeps counting.
/// Numbers below 1 play level 1. With no level scenes known the number is
/// taken as it is.
[[nodiscard]] int levelSceneFor(int levelNumber, const LevelScenes& scenes) noexcept;

/// Requests the load of the scene that plays a level number: its handmade
/// scene, or past the last one the level made from its number (see
/// LevelMaker.h). Should the maker fail, the error is logged and the level
/// plays on the scene levelSceneFor gives, so the game still goes on.
void loadLevel(engine::World& world, int levelNumber);

/// The level number of the level scene now open: the stored level ("Levels")
/// when that level plays on this scene, else the scene index.
[[nodiscard]] int currentLevelNumber(const engine::World& world);

}  // namespace race
