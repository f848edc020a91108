/*
 * Turns a level number into scene text: it loads the levels folder's game data into a GameSession,
 * reads the kit from the folder's catalog and makes the level against that session's world. The
 * text goes to out or to the --out file, messages to err. Each step returns at its first failure,
 * so no scene is written unless the level was made.
 */
#include "apps/sim/MakeCommand.h"

#include <fstream>
#include <ostream>

#include "apps/sim/CommandLineHelp.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "race/LevelMaker.h"

namespace race_app {

int runMake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto line = findCommandHelp("make")->parse(args, error);
    if (!line) {
        err << "race: " << error << "\n";
        return kBadInput;
    }
    if (line->positional().size() != 1) {
        err << "race: make takes one level number\n";
        return kBadInput;
    }
    // The number is read as an option's value is, with the same messages.
    const auto numbers = CommandLine::parse({"--level", line->positional().front()}, {"level"}, {}, error);
    // A failed parse leaves numbers empty, which gives an empty level here, so the one check below
    // reports both a malformed number and one out of range.
    const auto level =
        numbers ? numbers->integer("level", 0, race::kFirstMadeLevel, race::kLastMadeLevel, error) : std::nullopt;
    if (!level) {
        err << "race: make: " << error << " (made levels are " << race::kFirstMadeLevel << " to "
            << race::kLastMadeLevel << ")\n";
        return kBadInput;
    }
    const std::string levels = line->text("levels", "levels");
    if (!isLevelsFolder(levels)) {
        err << "race: " << levels << " is no levels folder (it has no scenes.json)\n";
        return kBadInput;
    }
    GameSession session({});
    if (auto dataError = session.loadGameData(levels)) {
        err << "race: " << *dataError << "\n";
        return kBadInput;
    }
    const auto catalog = engine::SceneCatalog::load(levels + "/scenes.json", error);
    race::LevelKit kit;
    // Without a catalog, || stops before *catalog is read and error keeps the loader's message.
    // Otherwise error takes readLevelKit's message, or becomes empty on success.
    if (!catalog || (error = race::readLevelKit(*catalog, kit).value_or("")) != "") {
        err << "race: " << error << "\n";
        return kBadInput;
    }
    race::MadeLevel made;
    if (auto makeError = race::makeLevel(static_cast<int>(*level), kit, session.world(), catalog->prefabFolder(), made)) {
        err << "race: " << *makeError << "\n";
        return kRuntimeFailure;
    }
    if (!line->has("out")) {
        out << made.text();
        return kOk;
    }
    std::ofstream file(line->text("out"), std::ios::binary | std::ios::trunc);
    file << made.text();
    // Closing flushes what is still buffered, so the test below also sees a write that fails only
    // at the end, as on a full disk.
    file.close();
    if (!file) {
        err << "race: " << line->text("out") << " cannot be written\n";
        return kRuntimeFailure;
    }
    err << "level " << *level << " (variant " << made.variant << ") written to " << line->text("out") << "\n";
    return kOk;
}

}  // namespace race_app
