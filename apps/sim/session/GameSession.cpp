#include "apps/sim/session/GameSession.h"

#include <filesystem>

#include "apps/sim/session/GameTypes.h"
#include "platform/settings/SettingsFactory.h"

namespace race_app {

GameSession::GameSession(const SessionOptions& options)
    : settings_(engine::openSettingsStore(options.settingsPath)) {
    registerGameTypes(registry_);
    world_ = std::make_unique<engine::World>(registry_);
    world_->random().setSeed(options.seed);
    world_->setService<engine::SettingsStore>(settings_.get());
    physics_ = std::make_unique<engine::PhysicsSystem>(*world_);
}

GameSession::~GameSession() {
    // Services go first and tell the components; then the world's behaviours
    // get their destruction calls with no dangling service behind them.
    physics_.reset();
    world_.reset();
}

bool isLevelsFolder(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored) &&
           std::filesystem::exists(std::filesystem::path(path) / "scenes.json", ignored);
}

std::optional<std::string> GameSession::open(const std::string& sceneOrLevels, int index) {
    if (!isLevelsFolder(sceneOrLevels)) return world_->openSceneFile(sceneOrLevels);
    std::string error;
    auto catalog = engine::SceneCatalog::load(sceneOrLevels + "/scenes.json", error);
    if (!catalog) return error;
    world_->setCatalog(std::move(*catalog));
    return world_->openScene(index);
}

}  // namespace race_app
