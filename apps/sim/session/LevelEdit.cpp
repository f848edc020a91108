/*
 * Runs the shared edit tool with the game's class registry and with services lent by a local
 * GameSession. Game data is loaded first, when there are arguments, and a load error ends the run
 * with code 2 before the tool starts. The session outlives the tool call, as the callback gives
 * the world plain pointers into it.
 */
#include "apps/sim/session/LevelEdit.h"

#include <ostream>

#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/World.h"
#include "platform/editor/EditTool.h"

namespace race_app {

int runLevelEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr int kBadInput = 2;
    GameSession session({});
    if (!args.empty()) {
        const std::string levels = levelsFolderOf(args.front());
        // An empty result from levelsFolderOf falls back to the folder that holds the file.
        if (auto error = session.loadGameData(levels.empty() ? engine::folderOf(args.front()) : levels)) {
            err << "race: " << *error << "\n";
            return kBadInput;
        }
    }
    return engine::runEditTool(args, session.registry(), out, err, [&](engine::World& world) {
        world.setService<engine::SettingsStore>(&session.settings());
        world.setService<engine::AppConfig>(&session.config());
        world.setService<engine::Device>(&session.device());
        world.setService<engine::MaterialLibrary>(&session.materials());
        world.setService<monetisation::APIDataLibrary>(&session.monetisation().library());
        world.setService<engine::AdSdk>(&session.ads());
    });
}

}  // namespace race_app
