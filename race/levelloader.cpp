/*
 * Turns the ever-growing level number into a scene to load. Handmade level scenes sit in one block
 * from catalog index 1, and a number past that block first asks for a made level, falling back to
 * replaying the non-tutorial scenes. At boot the loader passes the stored number to loadLevel,
 * while currentLevelNumber goes the other way, from the open scene back to a number.
 */
#include "race/levelloader.h"

#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "race/MadeLevelScene.h"

namespace race {

namespace {
constexpr std::string_view kLevelsKey = "Levels";
constexpr std::string_view kLevelScenePrefix = "Level";

/// The stored level, 1 when absent; a stored number below 1 counts as 1.
int storedLevel(const engine::World& world) {
    const auto* store = world.service<engine::SettingsStore>();
    const int stored = store != nullptr ? store->getInt(kLevelsKey, 1) : 1;
    return stored < 1 ? 1 : stored;
}
}  // namespace

int levelSceneCount(const engine::SceneCatalog& catalog) noexcept {
    int count = 0;
    // The first name without the prefix ends the count, so a level scene listed behind another
    // scene is not counted.
    for (int index = 1; index < catalog.size(); ++index) {
        if (!catalog.at(index)->name.starts_with(kLevelScenePrefix)) break;
        ++count;
    }
    return count;
}

LevelScenes levelScenes(const engine::SceneCatalog& catalog) {
    LevelScenes scenes;
    scenes.count = levelSceneCount(catalog);
    for (int index = 1; index <= scenes.count; ++index)
        if (!catalog.at(index)->tutorial) scenes.replayed.push_back(index);
    // A build of tutorials only still goes on, through all of them.
    if (scenes.replayed.empty())
        for (int index = 1; index <= scenes.count; ++index) scenes.replayed.push_back(index);
    return scenes;
}

int levelSceneFor(int levelNumber, const LevelScenes& scenes) noexcept {
    if (levelNumber < 1) return 1;
    if (scenes.count <= 0 || scenes.replayed.empty() || levelNumber <= scenes.count) return levelNumber;
    const auto past = static_cast<std::size_t>(levelNumber - scenes.count - 1);
    // With 12 scenes of which 1 and 2 are tutorials, level 25 gives past = 12, and 12 % 10 = 2
    // picks the third replayed scene, scene 5.
    return scenes.replayed[past % scenes.replayed.size()];
}

void loadLevel(engine::World& world, int levelNumber) {
    const LevelScenes scenes = levelScenes(world.catalog());
    if (scenes.count > 0 && levelNumber > scenes.count) {
        int made = -1;
        if (auto error = prepareMadeLevel(world, levelNumber, made)) {
            engine::Log::error(*error);
        } else {
            world.loadScene(made);
            return;
        }
    }
    world.loadScene(levelSceneFor(levelNumber, scenes));
}

int currentLevelNumber(const engine::World& world) {
    const int stored = storedLevel(world);
    const int scene = world.activeSceneIndex();
    if (scene >= 0 && scene == world.catalog().indexOf(kMadeLevelSceneName)) {
        const int made = preparedMadeLevel(world);
        return made > 0 ? made : stored;
    }
    // The stored number counts only if it maps to the open scene: in that build a stored 14 on
    // scene 4 reports 14, but on scene 6 reports 6.
    return levelSceneFor(stored, levelScenes(world.catalog())) == scene ? stored : scene;
}

void levelloader::onCreate() {
    const auto* store = world().service<engine::SettingsStore>();
    levelNo = store != nullptr ? store->getInt(kLevelsKey, 1) : 1;
    loadLevel(world(), levelNo);
}

}  // namespace race
