/*
 * Instantiates services.json from the catalog's prefab folder, so the world's catalog must be set
 * before the call; a live LevelStats instance stands for the whole set.
 */
#include "apps/sim/session/BootServices.h"

#include <filesystem>

#include "monetisation/LevelStats.h"
#include "platform/core/World.h"

namespace race_app {

std::optional<std::string> addBootServices(engine::World& world) {
    if (monetisation::LevelStats::instance || world.catalog().prefabFolder().empty()) return std::nullopt;
    const auto prefab = std::filesystem::path(world.catalog().prefabFolder()) / "services.json";
    // A failed lookup counts as no prefab instead of throwing.
    std::error_code ignored;
    if (!std::filesystem::exists(prefab, ignored)) return std::nullopt;
    return world.instantiate(prefab.string(), nullptr);
}

}  // namespace race_app
