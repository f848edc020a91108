/*
 * Shows a level as a table of course points, as an SVG drawing, or both. The arguments are checked
 * first, then the level argument is resolved to a scene file, which is loaded through a
 * GameSession and turned into one LevelDrawing that both outputs read. Points go to out and
 * messages to err, so the table can be piped on its own. Helpers report failure by an empty
 * optional with a message in error, or by returning the message itself.
 */
#include "apps/sim/ShowCommand.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>

#include "apps/sim/CommandLineHelp.h"
#include "apps/sim/LevelDrawing.h"
#include "apps/sim/SvgWriter.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"

namespace race_app {

namespace {

/// --points: the step's range in metres, and the most lines it may print.
constexpr double kLeastStep = 0.1;
constexpr double kMostStep = 1000.0;

/// The scene file that LEVEL names: itself, or scene --level N of a levels folder.
std::optional<std::string> sceneFileOf(const CommandLine& line, std::string& error) {
    // The caller has already checked that there is exactly one positional argument. error must be
    // empty on entry, because for a scene file an empty error is what marks success below.
    const std::string& target = line.positional().front();
    if (!isLevelsFolder(target)) {
        if (line.has("level")) error = "--level is for a levels folder; " + target + " is a scene file";
        return error.empty() ? std::optional(target) : std::nullopt;
    }
    if (!line.has("level")) {
        error = target + " is a levels folder: give the level with --level N (its index in scenes.json)";
        return std::nullopt;
    }
    const auto catalog = engine::SceneCatalog::load(target + "/scenes.json", error);
    if (!catalog) return std::nullopt;
    // Indexes start at 0, so a catalog of 12 levels takes 0 to 11.
    const auto index = line.integer("level", 1, 0, catalog->size() - 1, error);
    if (!index) return std::nullopt;
    return catalog->at(static_cast<int>(*index))->path;
}

void printPoints(const LevelDrawing& drawing, double step, std::ostream& out) {
    out << "# " << drawing.file << ": the course's world points every " << step
        << " m (position: the course position 0..1, as respawnPos and course events take it)\n";
    // The course line runs the builder's runner height below the track that runners stand on.
    out << "# metres  position         x         y         z   track y  section\n";
    for (const CoursePoint& p : coursePoints(drawing, step)) {
        // Values that round to zero print as 0.00, never -0.00.
        auto shown = [](double v) { return std::abs(v) < 0.005 ? 0.0 : v; };
        char row[160];
        // At two decimals -0.004 would print as -0.00, so shown turns it into 0.0, while -0.006
        // passes through and prints as -0.01. snprintf cuts a row that would not fit the buffer.
        std::snprintf(row, sizeof row, "%8.2f  %8.5f  %8.2f  %8.2f  %8.2f  %8.2f  ", p.metres, p.position,
                      shown(p.world.x), shown(p.world.y), shown(p.world.z), shown(p.world.y + drawing.runnerHeight));
        // The label is streamed apart from the fixed buffer, so its length does not matter. A
        // point without a section gets a dash, which keeps the column filled.
        out << row;
        out << (p.section ? p.section->label() : "-") << "\n";
    }
}

// Replaces the file's old content. The stream is closed before it is tested, so a failure in the
// last flush also gives false.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

// The game data is loaded before the scene, since the loader works on the session's world. A file
// with no levels folder of its own takes the data from the folder it lies in. Returns a message on
// failure, nothing on success.
std::optional<std::string> loadLevelScene(GameSession& session, const std::string& file, engine::LoadedScene& scene) {
    const std::string levels = levelsFolderOf(file);
    if (auto error = session.loadGameData(levels.empty() ? engine::folderOf(file) : levels)) return error;
    engine::SceneLoader loader(session.world(), prefabFolderOf(file));
    return loader.loadFile(file, scene);
}

int runShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto bad = [&err](const std::string& message) {
        err << "race: show: " << message << "\n";
        return kBadInput;
    };
    std::string error;
    const auto line = findCommandHelp("show")->parse(args, error);
    if (!line) return bad(error);
    if (line->positional().size() != 1) return bad("show takes one level: a scene file, or a levels folder with --level N");
    if (!line->has("svg") && !line->has("points")) return bad("give --svg FILE, --points STEP or both");
    if (line->has("svg") && line->text("svg").empty()) return bad("--svg takes a file name");
    // Read even without --points, when the default of 1.0 passes and goes unused. With it, a step
    // outside the range ends the command here, so the division below never meets zero.
    const auto step = line->number("points", 1.0, kLeastStep, kMostStep, error);
    if (!step) return bad(error);
    const auto file = sceneFileOf(*line, error);
    if (!file) return bad(error);

    GameSession session({});
    engine::LoadedScene scene;
    if (auto loadError = loadLevelScene(session, *file, scene)) return bad(*loadError);
    LevelDrawing drawing;
    if (auto drawError = drawLevel(scene, *file, drawing)) return bad(*drawError);

    if (line->has("points")) {
        // Checked before printing, so a refused step leaves out empty. The count is length over
        // step: a 500 m course at a step of 0.1 comes to about 5000 points.
        if (drawing.course->length() / *step > kMostCoursePoints)
            return bad("--points " + line->text("points") + " gives more than " +
                       std::to_string(static_cast<long long>(kMostCoursePoints)) + " points on a course of " +
                       std::to_string(static_cast<long long>(drawing.course->length())) + " m: take a longer step");
        printPoints(drawing, *step, out);
    }
    // Comes after the points, so when the drawing cannot be written the table has already been
    // printed, though the exit code reports failure.
    if (line->has("svg")) {
        const std::string& path = line->text("svg");
        if (!writeFile(path, levelSvg(drawing))) {
            err << "race: show: cannot write " << path << "\n";
            return kRuntimeFailure;
        }
        err << "wrote " << path << "\n";  // stdout keeps only the points
    }
    return kOk;
}

}  // namespace race_app
