#include "apps/sim/session/GameSession.h"

#include <filesystem>

#include "apps/sim/session/GameTypes.h"
#include "platform/settings/SettingsFactory.h"

namespace race_app {

namespace {
/// How the simulated ad network serves: every request filled at once, each
/// impression worth 2500 micro-units (a 2.50 USD eCPM).
engine::SimulatedAdSettings simulatedAdSettings() {
    engine::SimulatedAdSettings settings;
    settings.paidValueMicros = 2500;
    settings.currencyCode = "USD";
    return settings;
}
}  // namespace

GameSession::GameSession(const SessionOptions& options)
    : settings_(engine::openSettingsStore(options.settingsPath)) {
    registerGameTypes(registry_);
    world_ = std::make_unique<engine::World>(registry_);
    world_->random().setSeed(options.seed);
    world_->setService<engine::SettingsStore>(settings_.get());
    world_->setService<engine::AppConfig>(&config_);
    world_->setService<engine::Device>(&device_);
    world_->setService<engine::MaterialLibrary>(&materials_);
    physics_ = std::make_unique<engine::PhysicsSystem>(*world_);
    monetisation::MonetisationOptions monetisationOptions;
    monetisationOptions.configUrl = options.configUrl;
    monetisation_ = std::make_unique<monetisation::MonetisationServices>(*world_, monetisationOptions);
    if (options.frameExact) {
        frameExactHttp_ = std::make_unique<FrameExactHttpClient>(monetisation_->http());
        world_->setService<engine::HttpClient>(frameExactHttp_.get());
        world_->setService<FrameExactHttpClient>(frameExactHttp_.get());
    }
    ads_ = std::make_unique<engine::SimulatedAdNetwork>(world_->mainThread(), simulatedAdSettings());
    world_->setService<engine::AdSdk>(ads_.get());
    // Found by stepHeadlessFrame, which flushes it before every frame.
    world_->setService<engine::SimulatedAdNetwork>(ads_.get());
    world_->setService<engine::AndroidBridge>(&android_);
}

GameSession::~GameSession() {
    // Services go first and tell the components; then the world's behaviours
    // get their destruction calls with no dangling service behind them.
    ads_->stop();  // its worker posts to the world's queue
    physics_.reset();
    world_.reset();
    frameExactHttp_.reset();  // after the world, whose fetcher cancels a fetch in flight
    monetisation_.reset();
}

bool isLevelsFolder(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored) &&
           std::filesystem::exists(std::filesystem::path(path) / "scenes.json", ignored);
}

std::optional<std::string> GameSession::loadGameData(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    monetisation_->library().setFolder(engine::joinPath(folder, "config"));
    const std::string config = engine::joinPath(folder, "config/app.json");
    if (fs::exists(config, ignored))
        if (auto error = config_.loadFile(config)) return error;
    const std::string materials = engine::joinPath(folder, "materials.json");
    if (fs::exists(materials, ignored))
        if (auto error = materials_.loadFile(materials)) return error;
    return std::nullopt;
}

std::optional<std::string> GameSession::open(const std::string& sceneOrLevels, int index) {
    if (!isLevelsFolder(sceneOrLevels)) {
        if (auto error = loadGameData(engine::folderOf(sceneOrLevels))) return error;
        return world_->openSceneFile(sceneOrLevels);
    }
    if (auto error = loadGameData(sceneOrLevels)) return error;
    std::string error;
    auto catalog = engine::SceneCatalog::load(sceneOrLevels + "/scenes.json", error);
    if (!catalog) return error;
    world_->setCatalog(std::move(*catalog));
    return world_->openScene(index);
}

}  // namespace race_app
