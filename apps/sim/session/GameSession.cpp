/*
 * Builds a world with its services, then fills it from a levels folder or a single scene file. The
 * constructor wires everything through the world's service table as raw pointers, while the
 * session keeps ownership, so the destructor has to take things down in a set order. Opening
 * always goes the same way: settings and materials are loaded, the catalog is handed to the world,
 * and the scene is opened last. The free functions work out from a path which levels folder and
 * prefabs belong to it.
 */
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
    // 2500 micro-units are 0.0025 USD for one impression, so a thousand impressions come to 2.50
    // USD.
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
    // The wrapper sends its requests through the monetisation client, so that must exist first. It
    // is registered twice: as the HttpClient that callers look up, and under its own type for the
    // code that settles it between frames.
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
    // Physics was built on a reference to the world, so it goes while the world still exists.
    physics_.reset();
    world_.reset();
    frameExactHttp_.reset();  // after the world, whose fetcher cancels a fetch in flight
    // Last, because the wrapper's destructor still waits for transfers on the HTTP client owned
    // here.
    monetisation_.reset();
}

bool isLevelsFolder(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored) &&
           std::filesystem::exists(std::filesystem::path(path) / "scenes.json", ignored);
}

// Both files are optional: a missing one is skipped, but one that is there and fails to load ends
// the call with its error. The configuration library is pointed at the folder in either case.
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

std::string levelsFolderOf(const std::string& file) {
    const std::string folder = engine::folderOf(file);
    if (isLevelsFolder(folder)) return folder;
    const std::string above = engine::folderOf(folder);
    // For levels/prefabs/a.json the first folder, levels/prefabs, has no scenes.json, so levels is
    // tried next. The comparison stops the climb where a folder is its own parent.
    return above != folder && isLevelsFolder(above) ? above : std::string();
}

std::string prefabFolderOf(const std::string& sceneFile) {
    const std::string levels = levelsFolderOf(sceneFile);
    std::string ignored;
    // A catalog that fails to load is no error here: its message is dropped and the folder beside
    // the scene is used.
    if (!levels.empty())
        if (const auto catalog = engine::SceneCatalog::load(engine::joinPath(levels, "scenes.json"), ignored))
            return catalog->prefabFolder();
    return engine::joinPath(engine::folderOf(sceneFile), "prefabs");
}

std::optional<std::string> GameSession::open(const std::string& sceneOrLevels, int index) {
    // For a single file the index argument plays no part; the file itself decides which scene
    // opens.
    if (!isLevelsFolder(sceneOrLevels)) {
        const std::string levels = levelsFolderOf(sceneOrLevels);
        if (auto error = loadGameData(levels.empty() ? engine::folderOf(sceneOrLevels) : levels)) return error;
        engine::SceneCatalog catalog;
        if (!levels.empty()) {
            std::string error;
            auto loaded = engine::SceneCatalog::load(engine::joinPath(levels, "scenes.json"), error);
            if (!loaded) return error;
            catalog = std::move(*loaded);
        } else {
            // No levels folder was found, so this comes to "prefabs" beside the file. The catalog
            // holds no scenes, and the search below finds nothing.
            catalog.setPrefabFolder(prefabFolderOf(sceneOrLevels));
        }
        // A scene of the catalog opens by its index, so that its level navigation goes on from it.
        std::error_code ignored;
        // The comparison asks whether both paths lead to the same file, so a relative and an
        // absolute spelling match. A path that can't be resolved counts as no match and leaves -1.
        int found = -1;
        for (int i = 0; i < catalog.size() && found < 0; ++i)
            if (std::filesystem::equivalent(catalog.at(i)->path, sceneOrLevels, ignored)) found = i;
        // The search has to be over by now, since the catalog is moved away; the index found stays
        // valid in the world's copy.
        world_->setCatalog(std::move(catalog));
        return found >= 0 ? world_->openScene(found) : world_->openSceneFile(sceneOrLevels);
    }
    if (auto error = loadGameData(sceneOrLevels)) return error;
    std::string error;
    auto catalog = engine::SceneCatalog::load(sceneOrLevels + "/scenes.json", error);
    if (!catalog) return error;
    world_->setCatalog(std::move(*catalog));
    return world_->openScene(index);
}

}  // namespace race_app
