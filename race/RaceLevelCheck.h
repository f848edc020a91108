#pragma once

#include <string>
#include <vector>

namespace engine {
struct LoadedScene;
}

namespace race {

/// The faults of a race level that its behaviours would trip over at run time
/// (the scene file itself is sound): the participants root and its runners,
/// the countdown images, the main camera's director, the crown, one progress
/// meter per runner in runner order, and obstacle names that are obstacle
/// numbers of the respawn table. Each fault is one message naming the file
/// and the object. A scene without a race session is not a race level: no faults.
[[nodiscard]] std::vector<std::string> checkRaceLevel(const engine::LoadedScene& scene,
                                                      const std::string& file);

}  // namespace race
