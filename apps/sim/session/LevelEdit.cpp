/*
 * Runs the level edit command, in one of two ways. With --onto-course the level is rewritten here:
 * loaded as it stands, rewritten as a JSON document, loaded again from the new text and written
 * only when both loads agree on where everything is. Any other arguments go to the engine's edit
 * tool, whose world is given this session's services. Bad input ends with code 2 and a message on
 * the error stream.
 */
#include "apps/sim/session/LevelEdit.h"

#include <algorithm>
#include <fstream>
#include <ostream>

#include "apps/sim/session/GameSession.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/editor/EditTool.h"
#include "platform/editor/SceneText.h"
#include "race/OntoCourse.h"

namespace race_app {

namespace {

constexpr int kBadInput = 2;
/// How far the rewrite may move anything: float rounding of the places it writes.
constexpr float kMostMoved = 1e-4f;

/// `race edit FILE --onto-course [--out FILE]`: the level's objects on the
/// course placed along it (race/OntoCourse.h), written only when the result
/// loads with everything where it was.
int placeOntoCourse(GameSession& session, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string& file = args.front();
    std::string target = file;
    // FILE has to come first, so the options start at index 1. An --out with nothing after it
    // falls through to the error below.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--onto-course") continue;
        if (args[i] == "--out" && i + 1 < args.size()) {
            target = args[++i];
            continue;
        }
        err << "race: edit --onto-course takes FILE and --out FILE only, got " << args[i] << "\n";
        return kBadInput;
    }
    auto fail = [&](const std::string& message) {
        err << "race: " << message << "\n";
        return kBadInput;
    };
    const auto text = engine::readTextFile(file);
    if (!text) return fail(file + ": cannot be read");
    std::string error;
    auto document = engine::parseJson(*text, error);
    const auto form = engine::JsonForm::of(*text);
    if (!document || !form) return fail(file + ": " + error);

    // Both loads go through this loader into the session's world, so the first load's objects are
    // still there to compare with when the second is done.
    engine::SceneLoader loader(session.world(), prefabFolderOf(file));
    engine::LoadedScene before;
    // Loads the untouched text first: its objects guide the rewrite and are the reference for the
    // comparison afterwards.
    if (auto refused = loader.loadText(*text, file, before)) return fail(*refused);
    race::OntoCourseCounts counts;
    if (auto refused = race::rewriteOntoCourse(*document, before.roots, counts)) return fail(file + ": " + *refused);
    const std::string placed = engine::sceneText(*document, &*form);

    engine::LoadedScene after;
    // Loads the very string that will be written, not the document in memory, so rounding in the
    // written numbers is part of what is compared.
    if (auto refused = loader.loadText(placed, file, after)) return fail("the placed level would be refused, nothing written: " + *refused);
    if (auto moved = race::samePlaces(before.roots, after.roots, kMostMoved))
        return fail(file + ": placing it along the course would move something, nothing written: " + *moved);
    // Opening with trunc empties the target, which is the input file itself unless --out names
    // another, so this waits until every check has passed.
    std::ofstream written(target, std::ios::binary | std::ios::trunc);
    written << placed;
    // Closed before the test, because buffered text may only reach the disk here and a failure
    // then shows in the stream's state.
    written.close();
    if (!written) return fail(target + ": cannot be written");
    out << "placed along the course: " << counts.objects << " objects, " << counts.respawns << " respawn points, "
        << counts.events << " course events; wrote " << target << "\n";
    return 0;
}

}  // namespace

int runLevelEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Default options leave the settings path empty, so an edit keeps its settings in memory.
    GameSession session({});
    if (!args.empty()) {
        const std::string levels = levelsFolderOf(args.front());
        // A file outside any levels folder takes its game data from the folder it lies in.
        if (auto error = session.loadGameData(levels.empty() ? engine::folderOf(args.front()) : levels)) {
            err << "race: " << *error << "\n";
            return kBadInput;
        }
    }
    if (std::find(args.begin(), args.end(), "--onto-course") != args.end()) return placeOntoCourse(session, args, out, err);
    // The callback lends the tool's world pointers to services the session owns; the session is a
    // local of this function and so outlives the call.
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
