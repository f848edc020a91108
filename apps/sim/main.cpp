// race: the headless game. Plays scenes at a fixed frame time with a scripted
// input and prints the log; validates, edits and serves. The commands, their
// options and the exit codes are listed in CommandLineHelp.cpp (`race --help`).

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/sim/CommandLine.h"
#include "apps/sim/CommandLineHelp.h"
#include "apps/sim/MakeCommand.h"
#include "apps/sim/HeadlessScript.h"
#if !defined(__EMSCRIPTEN__)
#include "apps/sim/BalanceCommand.h"
#include "apps/sim/ServeCommand.h"
#include "apps/sim/ShowCommand.h"
#endif
#include "apps/sim/session/BootServices.h"
#include "apps/sim/session/BotGame.h"
#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/HeadlessFrame.h"
#include "apps/sim/session/LevelEdit.h"
#include "apps/sim/session/RecordPlayer.h"
#include "apps/sim/session/RoundReport.h"
#include "apps/sim/session/RunRecorder.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Utf8.h"
#include "race/RaceLevelCheck.h"
#include "race/canvasmanager.h"

namespace {

using race_app::kBadInput;
using race_app::kOk;
using race_app::kRuntimeFailure;

// A bot round that has not ended after this many seconds is stuck.
constexpr double kBotRoundLimit = 180.0;

/// Writes one line of messages about files (they quote names and values from
/// them) with control characters escaped, as the log does: a file cannot
/// steer the terminal or print a line of its own.
void printLine(std::ostream& out, std::string_view message) { out << engine::escapeControls(message) << "\n"; }

int badInput(const std::string& message) {
    printLine(std::cerr, "race: " + message);
    return kBadInput;
}

/// Prints every log line as it is written; remembers whether an error came.
class ConsoleLog {
public:
    // The log calls back into this object through the captured this, so it must stay at one
    // address until the destructor detaches it.
    ConsoleLog()
        : id_(engine::Log::attach([this](std::string_view line, bool isError) {
              std::fwrite(line.data(), 1, line.size(), stdout);
              std::fputc('\n', stdout);
              if (isError) sawError_ = true;
          })) {}
    ~ConsoleLog() {
        engine::Log::detach(id_);
        std::fflush(stdout);
    }
    [[nodiscard]] bool sawError() const noexcept { return sawError_; }

private:
    // Declared before id_, since members are initialised in this order: a line logged while attach
    // runs would find the flag already set to false.
    bool sawError_ = false;
    int id_;
};

/// `race play LEVELS --ghost RECORD`: the record's round, its touches as the
/// player's, for the steps it covers; the report as the run that wrote it printed it.
int playGhost(const race_app::CommandLine& line) {
    for (const char* other : {"level", "seed", "input", "bot", "rounds", "frames", "seconds", "frame-time", "settings",
                              "record"})
        if (line.has(other))
            return badInput(std::string("--ghost plays the record's own level, seed and input: not with --") + other);
    std::string error;
    const auto record = race_app::loadRunRecord(line.text("ghost"), error);
    if (!record) return badInput("--ghost: " + error);
    ConsoleLog console;
    std::string reportLine;
    {
        race_app::GameSession session({"", record->seed, line.text("config-url"), true});
        if (auto openError = race_app::openRecordedRound(session, line.positional().front(), *record))
            return badInput(*openError);
        race_app::RoundResult result;
        race_app::playRecordedRound(session.world(), *record, result);
        if (line.has("report"))
            reportLine = race_app::RoundReport::json({result}, session.settings().getInt("Levels", 1));
    }
    if (!reportLine.empty()) std::cout << reportLine << std::endl;
    return console.sawError() ? kRuntimeFailure : kOk;
}

/// Writes the round's record for --record, or says why there is none.
bool writeRecord(const race_app::RunRecorder& recorder, const std::string& path) {
    std::string error;
    const auto record = recorder.record(error);
    if (!record) {
        engine::Log::error("--record: " + error);
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << race_app::encodeRunRecord(*record) << "\n";
    file.close();
    if (!file) engine::Log::error("--record: cannot write " + path);
    return static_cast<bool>(file);
}

int play(const std::vector<std::string>& args) {
    std::string error;
    const auto line = race_app::findCommandHelp("play")->parse(args, error);
    if (!line) return badInput(error);
    if (line->positional().size() != 1) return badInput("play takes one scene file or levels folder");
    if (line->has("frames") && line->has("seconds"))
        return badInput("give --frames or --seconds, not both");
    const bool bot = line->has("bot");
    const bool report = line->has("report");
    if (report && line->text("report") != "json") return badInput("--report takes \"json\"");
    if (line->has("ghost")) return playGhost(*line);
    const bool recording = line->has("record");
    if (bot && line->has("input")) return badInput("give --bot or --input, not both");
    if (bot && line->has("frames"))
        return badInput("--bot plays the round to its end: limit it with --seconds, not --frames");
    const auto frameTime = line->number("frame-time", 1.0 / 60.0, 1e-4, 1.0, error);
    const auto frames = line->integer("frames", -1, 0, 100'000'000, error);
    const auto seconds = line->number("seconds", bot ? kBotRoundLimit : 10.0, 0.0, 1e7, error);
    const auto seed = line->integer("seed", 1, 0, 1LL << 62, error);
    const auto level = line->integer("level", 0, 0, 1'000'000, error);
    const auto rounds = line->integer("rounds", 0, 1, 100'000, error);
    if (!frameTime || !frames || !seconds || !seed || !level || !rounds) return badInput(error);
    // A record's steps are the default frame's, and it replays in fresh settings.
    if (recording && (line->has("rounds") || line->has("settings") ||
                      std::abs(*frameTime - race_app::RunRecord::kStepSeconds) > 1e-12))
        return badInput("--record writes one round at the default frame time: not with --rounds, --settings "
                        "or another --frame-time");
    if (line->has("rounds") && (!bot || line->has("level")))
        return badInput("--rounds is for --bot, which then starts at the boot scene (no --level)");
    const race_app::BotSkill* skill = &race_app::defaultBotSkill();
    if (bot && !line->text("bot").empty()) {
        skill = race_app::findBotSkill(line->text("bot"));
        if (skill == nullptr)
            return badInput("--bot takes a skill, one of " + race_app::botSkillNames() + ", got \"" +
                            line->text("bot") + "\"");
    }

    std::optional<race_app::HeadlessScript> script;
    if (line->has("input")) {
        const auto text = engine::readTextFile(line->text("input"));
        if (!text) return badInput("cannot read input script " + line->text("input"));
        script = race_app::HeadlessScript::parse(*text, error);
        if (!script) return badInput(line->text("input") + ": " + error);
    }

    ConsoleLog console;
    std::string reportLine;
    {
        race_app::GameSession session(
            {line->text("settings"), static_cast<std::uint64_t>(*seed), line->text("config-url"), true});
        if (auto openError = session.open(line->positional().front(), static_cast<int>(*level)))
            return badInput(*openError);
        engine::World& world = session.world();
        std::optional<race_app::RunRecorder> recorder;
        if (recording) recorder.emplace(world, static_cast<std::uint64_t>(*seed));
        const auto recordStep = [&recorder] {
            if (recorder) recorder->afterStep();
        };
        race_app::RoundResult result;
        std::vector<race_app::RoundResult> played;
        if (bot && *rounds > 0) {
            race_app::BotGameOptions options;
            options.seed = static_cast<std::uint64_t>(*seed);
            options.rounds = static_cast<int>(*rounds);
            options.roundSeconds = *seconds;
            options.frameTime = *frameTime;
            options.skill = skill;
            if (auto gameError = race_app::playBotGame(world, session.ads(), options, played))
                engine::Log::error(*gameError);
            if (!played.empty() && played.back().outcome == "unfinished")
                engine::Log::error("round " + std::to_string(played.back().round) + " did not end in time");
        } else if (bot) {
            const race_app::BotRoundOptions options{static_cast<std::uint64_t>(*seed), *seconds, *frameTime, skill};
            if (auto roundError = race_app::playBotRound(world, options, result, nullptr, recordStep))
                return badInput(*roundError);
            if (result.outcome == "unfinished") {
                char limit[32];
                std::snprintf(limit, sizeof limit, "%g", *seconds);
                engine::Log::error(std::string("the round did not end within ") + limit + " s");
            }
        } else {
            if (script) world.input().setSource(script->touches());
            // A recorded round has the services its replay will have (RecordPlayer).
            if (report || recording)
                if (auto servicesError = race_app::addBootServices(world)) return badInput(*servicesError);
            std::optional<race_app::RoundReport> round;
            if (report) round.emplace(world, 1);
            const long long frameCount =
                *frames >= 0 ? *frames : static_cast<long long>(*seconds / *frameTime + 0.5);
            for (long long i = 0; i < frameCount; ++i) {
                // Controls are clicked between frames, as a page's click handler would.
                if (script) script->clickDue(world, world.time().realTime);
                race_app::stepHeadlessFrame(world, static_cast<float>(*frameTime));
                recordStep();
                if (round) static_cast<void>(round->ended());  // notes the end when it comes
            }
            if (round) result = round->result();
        }
        // A report holds rounds that were played: without a level scene there
        // are none (the bot's game has said so already).
        const bool botGame = bot && *rounds > 0;
        const bool levelUp = botGame ? !played.empty() : race::canvasmanager::Instance.get() != nullptr;
        if (report && !levelUp && !botGame) engine::Log::error("no level scene came up: no round to report");
        if (played.empty()) played.push_back(result);
        if (recorder) static_cast<void>(writeRecord(*recorder, line->text("record")));
        if (report && levelUp)
            reportLine = race_app::RoundReport::json(played, session.settings().getInt("Levels", 1));
    }
    // The world is gone, so nothing logs after the report: it is the last line.
    if (!reportLine.empty()) std::cout << reportLine << std::endl;
    return console.sawError() ? kRuntimeFailure : kOk;
}

/// Checks one scene file, or every scene of a levels folder.
bool validateTarget(const std::string& target) {
    race_app::GameSession session({});
    std::vector<std::pair<std::string, std::string>> files;  // scene file, prefab folder
    if (race_app::isLevelsFolder(target)) {
        std::string error;
        const auto catalog = engine::SceneCatalog::load(target + "/scenes.json", error);
        if (!catalog) {
            printLine(std::cerr, error);
            return false;
        }
        for (const auto& entry : catalog->entries()) files.emplace_back(entry.path, catalog->prefabFolder());
    } else {
        files.emplace_back(target, race_app::prefabFolderOf(target));
    }
    const std::string levels = race_app::isLevelsFolder(target) ? target : race_app::levelsFolderOf(target);
    const std::string dataFolder = levels.empty() ? engine::folderOf(target) : levels;
    if (auto error = session.loadGameData(dataFolder)) {
        printLine(std::cerr, *error);
        return false;
    }
    bool allGood = true;
    for (const auto& [file, prefabs] : files) {
        engine::SceneLoader loader(session.world(), prefabs);
        engine::LoadedScene scene;
        if (auto error = loader.loadFile(file, scene)) {
            printLine(std::cerr, *error);
            allGood = false;
            continue;
        }
        const auto [faults, warnings] = race::reviewRaceLevel(scene, file);
        for (const auto& fault : faults) printLine(std::cerr, fault);
        // Warnings leave the level valid: they are printed for its designer.
        for (const auto& warning : warnings) printLine(std::cerr, "warning: " + warning);
        if (faults.empty()) {
            printLine(std::cout, "ok " + file);
        } else {
            allGood = false;
        }
    }
    return allGood;
}

int validate(const std::vector<std::string>& args) {
    if (args.empty()) return badInput("validate takes one or more files or levels folders");
    bool allGood = true;
    // validateTarget stands on the left of && so that it runs even after an earlier target failed;
    // the other order would stop checking at the first failure.
    for (const auto& target : args) allGood = validateTarget(target) && allGood;
    return allGood ? kOk : kBadInput;
}

/// The authoring tool: opens a scene or prefab in editing mode, runs the
/// given commands and writes the file back (see platform/editor/EditTool.h).
int edit(const std::vector<std::string>& args) { return race_app::runLevelEdit(args, std::cout, std::cerr); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << race_app::programUsage();
        return kBadInput;
    }
    if (args.front() == "--help" || args.front() == "-h" || args.front() == "help") {
        std::cout << race_app::programHelp();
        return kOk;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (const auto* help = race_app::findCommandHelp(command); help && race_app::asksForHelp(args)) {
        std::cout << help->text();
        return kOk;
    }
    if (command == "play") return play(args);
    if (command == "validate") return validate(args);
    if (command == "edit") return edit(args);
    if (command == "make") return race_app::runMake(args, std::cout, std::cerr);
#if !defined(__EMSCRIPTEN__)
    if (command == "serve") return race_app::runServe(args);
    if (command == "balance") return race_app::runBalance(args, std::cout, std::cerr);
    if (command == "show") return race_app::runShow(args, std::cout, std::cerr);
#endif
    std::cerr << "race: unknown command \"" << command << "\"\n" << race_app::programUsage();
    return kBadInput;
}
