#pragma once

#include <optional>
#include <string>

namespace engine {
class World;
}

namespace race_app {

/// Builds the boot scene's persistent service objects (the prefab
/// "services" of the open build: level statistics, attribution, remote
/// configuration, analytics) when no earlier scene has made them, so that a
/// level opened directly plays as it does after the boot scene. Nothing when
/// they are there already or the build has no such prefab. Returns an error
/// message.
[[nodiscard]] std::optional<std::string> addBootServices(engine::World& world);

}  // namespace race_app
