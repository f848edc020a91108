#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine {
struct LoadedScene;
}

namespace race_app {

class GameSession;

/// Loads a level file as `race validate` does: the game data of its levels
/// folder (settings, materials), then the scene with its prefabs. Returns an error.
[[nodiscard]] std::optional<std::string> loadLevelScene(GameSession& session, const std::string& file,
                                                        engine::LoadedScene& scene);

/// `race show LEVEL [--level N] [--svg FILE] [--points STEP]`: a race level
/// as a designer reads it. LEVEL is a scene file, or a levels folder with
/// --level N. --svg writes the level drawn from above and in profile
/// (SvgWriter.h); --points prints the course's world points every STEP
/// metres. The level loads as `race validate` loads it. Returns 0, 1 when the
/// file cannot be written, 2 for bad arguments or a level that does not load.
int runShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace race_app
