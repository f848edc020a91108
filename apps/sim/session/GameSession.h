#pragma once

#include <memory>
#include <optional>
#include <string>

#include "apps/sim/session/FrameExactHttpClient.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "monetisation/MonetisationServices.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/device/AndroidBridge.h"
#include "platform/device/AppConfig.h"
#include "platform/device/Device.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/settings/SettingsStore.h"

namespace race_app {

/// How a game world is set up, by either front end.
struct SessionOptions {
    std::string settingsPath;  ///< empty: settings kept in memory for this run
    std::uint64_t seed = 1;
    std::string configUrl;     ///< when set, the remote configuration is fetched from here
    /// Headless runs that play the same every time: web answers are handed
    /// over between frames only, by stepHeadlessFrame (HeadlessFrame.h),
    /// which then must drive every frame.
    bool frameExact = false;
};

/// A game world with every component class registered and the platform
/// services in place. What it opens is up to the caller.
class GameSession {
public:
    explicit GameSession(const SessionOptions& options);
    ~GameSession();

    [[nodiscard]] engine::World& world() noexcept { return *world_; }
    [[nodiscard]] engine::TypeRegistry& registry() noexcept { return registry_; }
    [[nodiscard]] engine::SettingsStore& settings() noexcept { return *settings_; }
    [[nodiscard]] engine::Device& device() noexcept { return device_; }
    [[nodiscard]] engine::AppConfig& config() noexcept { return config_; }
    [[nodiscard]] engine::MaterialLibrary& materials() noexcept { return materials_; }
    [[nodiscard]] monetisation::MonetisationServices& monetisation() noexcept { return *monetisation_; }
    /// The ad network the session's ad controller uses (simulated: the
    /// headless player closes its interstitials).
    [[nodiscard]] engine::SimulatedAdNetwork& ads() noexcept { return *ads_; }
    [[nodiscard]] engine::AndroidBridge& android() noexcept { return android_; }

    /// Opens a levels folder (its scenes.json) at scene `index`, or a single
    /// scene file. A file of a levels folder plays as that folder's scene,
    /// with its prefabs and data; another file finds its prefabs in
    /// "prefabs" beside it. Returns an error message.
    [[nodiscard]] std::optional<std::string> open(const std::string& sceneOrLevels, int index);

    /// Loads the build's settings and materials that sit in a levels folder
    /// (config/app.json, materials.json), when they are there.
    [[nodiscard]] std::optional<std::string> loadGameData(const std::string& folder);

private:
    engine::TypeRegistry registry_;
    engine::AppConfig config_;
    engine::Device device_{&config_};
    engine::MaterialLibrary materials_;
    std::unique_ptr<engine::SettingsStore> settings_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<engine::PhysicsSystem> physics_;
    std::unique_ptr<monetisation::MonetisationServices> monetisation_;
    std::unique_ptr<FrameExactHttpClient> frameExactHttp_;
    engine::AndroidBridge android_;
    std::unique_ptr<engine::SimulatedAdNetwork> ads_;
};

/// True when the path names a levels folder (one holding scenes.json).
[[nodiscard]] bool isLevelsFolder(const std::string& path);

/// The levels folder a scene or prefab file belongs to: its own folder, or
/// the one above it (a prefab of levels/prefabs); "" when neither is one.
[[nodiscard]] std::string levelsFolderOf(const std::string& file);

/// Where the prefabs of a scene file are: its levels folder's, else
/// "prefabs" beside the file.
[[nodiscard]] std::string prefabFolderOf(const std::string& sceneFile);

}  // namespace race_app
