#include "apps/sim/session/LevelEdit.h"

#include <algorithm>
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
        if (auto error = session.loadGameData(levels.empty() ? engine::folderOf(args.front()) : levels)) {
            err << "race: " << *error << "\n";
            return kBadInput;
        }
    }
    const int code = engine::runEditTool(args, session.registry(), out, err, [&](engine::World& world) {
        world.setService<engine::SettingsStore>(&session.settings());
        world.setService<engine::AppConfig>(&session.config());
        world.setService<engine::Device>(&session.device());
        world.setService<engine::MaterialLibrary>(&session.materials());
        world.setService<monetisation::APIDataLibrary>(&session.monetisation().library());
        world.setService<engine::AdSdk>(&session.ads());
    });
    // The previews are the editor behaviours' own (a path's nodes and curves);
    // a race level's course, obstacles and respawn points are drawn by `race show`.
    if (code == 0 && std::find(args.begin(), args.end(), "--draw") != args.end())
        out << "the level itself, from above and in profile: race show " << args.front() << " --svg FILE\n";
    return code;
}

}  // namespace race_app
