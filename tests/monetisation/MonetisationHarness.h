#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "monetisation/APIData.h"
#include "monetisation/MonetisationServices.h"
#include "monetisation/MonetisationTypes.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/device/Device.h"
#include "platform/settings/MemorySettingsStore.h"

namespace monetisation::test {

/// A local time today as the device clock's fixed time.
inline std::chrono::system_clock::time_point localTime(int hour, int minute, int second) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

/// A game world with the monetisation types and services, a settings store
/// kept across "launches" (worlds), a device whose clock is stopped, and the
/// configuration record "apidata" held in memory. One harness at a time:
/// the persistent singletons are process-wide, as in the game, so a second
/// world's copies would destroy themselves while the first one lives.
class Harness {
public:
    /// With `recordInMemory` false the record "apidata" is read from the
    /// options' config folder instead.
    explicit Harness(MonetisationOptions options = {}, engine::SettingsStore* keptStore = nullptr,
                     bool recordInMemory = true)
        : store_(keptStore != nullptr ? keptStore : &ownStore_) {
        monetisation::registerMonetisationTypes(registry_);
        folder_ = std::filesystem::temp_directory_path() /
                  ("monetisation-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_ / "prefabs");
        world_ = std::make_unique<engine::World>(registry_);
        world_->setService<engine::SettingsStore>(store_);
        world_->setService<engine::Device>(&device_);
        services_ = std::make_unique<MonetisationServices>(*world_, std::move(options));
        if (recordInMemory) services_->library().add("apidata", record);
        device_.clock().setFixedTime(localTime(12, 0, 0));
        engine::SceneCatalog catalog;
        catalog.setPrefabFolder((folder_ / "prefabs").string());
        world_->setCatalog(std::move(catalog));
    }
    ~Harness() {
        world_.reset();
        services_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    /// Opens a scene of these objects (a JSON array of scene objects).
    [[nodiscard]] std::optional<std::string> open(const std::string& objects, const std::string& name = "Scene") {
        const auto path = folder_ / (name + ".json");
        std::ofstream(path) << R"({"name": ")" << name << R"(", "objects": )" << objects << "}";
        return world_->openSceneFile(path.string());
    }
    /// Scenes take their prefabs from this folder (the game's own, say).
    void usePrefabFolder(const std::string& folder) {
        engine::SceneCatalog catalog;
        catalog.setPrefabFolder(folder);
        world_->setCatalog(std::move(catalog));
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world_->step(1.0f / 60.0f);
    }
    /// Runs frames until `done` holds; false if it never does (a guard, not a timing check).
    bool stepUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    [[nodiscard]] engine::World& world() noexcept { return *world_; }
    [[nodiscard]] engine::SettingsStore& store() noexcept { return *store_; }
    [[nodiscard]] engine::Device& device() noexcept { return device_; }
    [[nodiscard]] MonetisationServices& services() noexcept { return *services_; }
    [[nodiscard]] engine::SdkCallLog& sdk() noexcept { return services_->sdkCalls(); }

    /// The shared configuration record of every holder.
    std::shared_ptr<APIData> record = std::make_shared<APIData>();

private:
    engine::TypeRegistry registry_;
    engine::MemorySettingsStore ownStore_;
    engine::SettingsStore* store_;
    engine::Device device_;
    std::filesystem::path folder_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<MonetisationServices> services_;
};

/// One scene object carrying one component with its fields (JSON members).
inline std::string objectWith(const std::string& name, const std::string& type, const std::string& fields = "") {
    return R"({"name": ")" + name + R"(", "components": [{"type": ")" + type + "\"" +
           (fields.empty() ? "" : ", " + fields) + "}]}";
}

}  // namespace monetisation::test
