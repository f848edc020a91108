/*
 * Runs the balance command, which either plays seeded bot rounds or merges the files of earlier
 * shards. Both ways fill a BalanceData and end in writeReport, which summarises it, writes the
 * JSON lines and the page, and prints a table. Input is checked before any bot round is played, so
 * a wrong option costs no long run. Messages and timing go to the error stream, results to the
 * output stream, and the return value is the exit code.
 */
#include "apps/sim/BalanceCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include "apps/sim/BalancePage.h"
#include "apps/sim/BalanceRounds.h"
#include "apps/sim/BalanceSummary.h"
#include "apps/sim/CommandLine.h"
#include "apps/sim/CommandLineHelp.h"
#include "apps/sim/session/RecordPlayer.h"
#include "platform/core/SceneCatalog.h"

namespace race_app {

namespace {

constexpr int kDefaultSeeds = 100;
// Bounds the length of a --made range, not the level numbers in it.
constexpr long long kMostMadeLevels = 1000;

/// The page's path: the report's with the extension .html.
std::string pagePathFor(const std::string& report) {
    // "balance.jsonl" gives "balance.html", and a name without an extension gets one added. A path
    // that already ends in .html comes back unchanged, which writeReport refuses.
    std::filesystem::path page(report);
    page.replace_extension(".html");
    return page.string();
}

/// Writes a whole file through a temporary beside it, so that a failed
/// write never leaves half a report where a whole one was.
bool writeWhole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    {
        // Binary mode keeps line ends as they are in the text, so the bytes do not depend on the
        // platform.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so a write that fails only at that point still shows in the
        // test below.
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    // The old report is replaced only here, after the new text is complete. The error_code
    // overload reports a failure as false instead of throwing.
    std::filesystem::rename(partial, path, error);
    return !error;
}

/// The figures a designer looks at first, one line a level.
void printTable(const std::vector<nlohmann::ordered_json>& summaries, std::ostream& out) {
    out << "level            skill    rounds  won %  median s  player knock-backs a round  worst loop\n";
    for (const auto& s : summaries) {
        // A level without a time spread has null here and shows a dash, since there is no median
        // to read.
        char median[32] = "-";
        if (!s["seconds"].is_null()) std::snprintf(median, sizeof median, "%.2f", s["seconds"]["median"].get<double>());
        std::string loop = "-";
        if (const auto& worst = s["loops"]["worst"]; !worst.is_null())
            loop = worst["name"].get<std::string>() + " " + std::to_string(worst["times"].get<int>()) + "x by #" +
                   std::to_string(worst["obstacle"].get<int>()) + " (seed " +
                   std::to_string(worst["seed"].get<long long>()) + ")";
        // snprintf cuts a longer row to fit; the widths in the format below match the heading
        // above.
        char line[256];
        std::snprintf(line, sizeof line, "%-16s %-8s %6lld %6.1f %9s %27.2f  %s\n", s["name"].get<std::string>().c_str(),
                      s["skill"].get<std::string>().c_str(), s["rounds"].get<long long>(),
                      100.0 * s["win_rate"].get<double>(), median, s["knockbacks_per_round"]["player"].get<double>(),
                      loop.c_str());
        out << line;
    }
}

/// The ghost beside the skills: how it finished, and how many rounds of each skill beat it.
void printGhost(const nlohmann::ordered_json& ghost, std::ostream& out) {
    const std::string place = ghost["place"].is_null() ? "did not qualify" : "place " + ghost["place"].dump();
    out << "ghost (" << ghost["player"].get<std::string>() << ", level " << ghost["level_number"].dump() << ", seed "
        << ghost["seed"].dump() << "): " << ghost["outcome"].get<std::string>() << ", " << place << ", "
        << ghost["seconds"].dump() << " s; rounds ahead of it:";
    // Reads as rounds ahead out of rounds raced: 3 of 100 prints as "3/100" after the skill's
    // name.
    for (const auto& [skill, raced] : ghost["raced"].items())
        out << " " << skill << " " << raced["ahead"].dump() << "/" << raced["rounds"].dump();
    out << "\n";
}

// Shared end of play and merge. The table is printed only after both files are written, so a
// printed result has its files. If the page fails, the JSON lines file already written stays.
int writeReport(const BalanceData& data, const std::string& path, std::ostream& out, std::ostream& err) {
    const auto summaries = summariseLevels(data);
    const std::string page = pagePathFor(path);
    // With --out ending in .html both texts would go to one file, and the page would overwrite the
    // lines.
    if (page == path) {
        err << "race: --out names the JSON lines file; the page is written beside it as .html\n";
        return kBadInput;
    }
    if (!writeWhole(path, balanceLines(data, summaries))) {
        err << "race: cannot write " << path << "\n";
        return kRuntimeFailure;
    }
    if (!writeWhole(page, balancePage(balanceHead(data), summaries))) {
        err << "race: cannot write " << page << "\n";
        return kRuntimeFailure;
    }
    printTable(summaries, out);
    if (data.ghost) printGhost(ghostLine(data), out);
    out << "wrote " << path << " and " << page << "\n";
    return kOk;
}

int merge(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (line.positional().empty()) {
        err << "race: balance --merge takes the JSON lines files of the shards\n";
        return kBadInput;
    }
    // These options shape a run, while a merge takes its seeds and skills from the files
    // themselves.
    if (line.has("seeds") || line.has("jobs") || line.has("shard") || line.has("skills") || line.has("ghost")) {
        err << "race: balance --merge takes files and --out only\n";
        return kBadInput;
    }
    // Every file is read before the merge starts, so an unreadable one stops the command with no
    // report written. The path travels with its text.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& path : line.positional()) {
        auto text = engine::readTextFile(path);
        if (!text) {
            err << "race: cannot read " << path << "\n";
            return kBadInput;
        }
        files.emplace_back(path, std::move(*text));
    }
    BalanceData data;
    if (auto error = mergeBalanceLines(files, data)) {
        err << "race: " << *error << "\n";
        return kBadInput;
    }
    return writeReport(data, line.text("out", "balance.jsonl"), out, err);
}

/// The made levels of a --made range "A-B" (or one level "A"), made for the plan.
std::optional<std::string> madeLevels(const std::string& range, BalancePlan& plan) {
    const auto dash = range.find('-');
    std::string error;
    // Borrows the command line parser for its integer checks: "5-12" becomes --first 5 --last 12.
    // Without a dash, substr(0, npos) is the whole text, so "7" gives 7 for both.
    const auto parsed = CommandLine::parse({"--first", range.substr(0, dash), "--last",
                                            dash == std::string::npos ? range : range.substr(dash + 1)},
                                           {"first", "last"}, {}, error);
    if (!parsed) return "--made takes a range of level numbers A-B, got \"" + range + "\"";
    // The upper bound is the largest 32-bit int, so the casts to int below lose nothing.
    const auto first = parsed->integer("first", 0, 1, 2'147'483'647, error);
    const auto last = parsed->integer("last", 0, 1, 2'147'483'647, error);
    if (!first || !last) return "--made takes a range of level numbers A-B, got \"" + range + "\"";
    // The difference is one less than the number of levels: 1-1000 gives 999 and passes, 1-1001
    // gives 1000 and is refused.
    if (*last - *first >= kMostMadeLevels) return "--made plays at most " + std::to_string(kMostMadeLevels) + " levels";
    return addMadeLevels(plan.levelsFolder, static_cast<int>(*first), static_cast<int>(*last), plan.jobs, plan.levels);
}

int play(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (line.positional().size() != 1) {
        err << "race: balance takes one levels folder (or --merge FILES...)\n";
        return kBadInput;
    }
    std::string error;
    // hardware_concurrency may return 0 when the count is unknown; the default is then one job.
    const auto cores = static_cast<long long>(std::max(1u, std::thread::hardware_concurrency()));
    const auto seeds = line.integer("seeds", kDefaultSeeds, 1, 1'000'000, error);
    const auto jobs = line.integer("jobs", cores, 1, 1024, error);
    if (!seeds || !jobs) {
        err << "race: " << error << "\n";
        return kBadInput;
    }
    BalanceData data;
    data.seeds = static_cast<int>(*seeds);
    BalanceShard shard;
    if (line.has("shard")) {
        const auto parsed = parseShard(line.text("shard"), error);
        if (!parsed) {
            err << "race: " << error << "\n";
            return kBadInput;
        }
        shard = *parsed;
        data.shard = shard;
    }
    BalancePlan plan;
    if (line.has("skills")) {
        auto skills = parseSkills(line.text("skills"), error);
        if (!skills) {
            err << "race: " << error << "\n";
            return kBadInput;
        }
        plan.skills = std::move(*skills);
    } else {
        // The plan holds pointers, not copies, so the entries of botSkills() must outlive it.
        for (const BotSkill& skill : botSkills()) plan.skills.push_back(&skill);
    }
    for (const BotSkill* skill : plan.skills) data.skills.emplace_back(skill->name);
    plan.levelsFolder = line.positional().front();
    // The plan gets this shard's seeds, while data.seeds keeps the full count: shard 2/4 of 10
    // seeds plays 2, 6 and 10.
    plan.seeds = shardSeeds(data.seeds, shard);
    plan.jobs = static_cast<int>(*jobs);
    if (auto levelsError = line.has("made") ? madeLevels(line.text("made"), plan) :
                                             findBalanceLevels(plan.levelsFolder, plan.levels)) {
        err << "race: " << *levelsError << "\n";
        return kBadInput;
    }
    data.levels = plan.levels;
    if (line.has("ghost")) {
        // A ghost is raced in a whole run: the merge of shards keeps no ghost line.
        if (line.has("shard")) {
            err << "race: --ghost races a whole run, not a shard\n";
            return kBadInput;
        }
        const auto record = loadRunRecord(line.text("ghost"), error);
        if (!record) {
            err << "race: --ghost: " << error << "\n";
            return kBadInput;
        }
        nlohmann::ordered_json ghost;
        // The ghost is raced before the bot rounds, so a record that does not fit the levels ends
        // the command early.
        if (auto ghostError = playGhostRound(plan.levelsFolder, plan.levels, *record, ghost)) {
            err << "race: --ghost: " << *ghostError << "\n";
            return kBadInput;
        }
        data.ghost = std::move(ghost);
    }
    // A steady clock, because a change of the system time during a long run must not alter the
    // duration.
    const auto started = std::chrono::steady_clock::now();
    if (auto roundError = playBalanceRounds(plan, data.rounds)) {
        err << "race: " << *roundError << "\n";
        return kRuntimeFailure;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // The time goes to the error stream: what stdout and the files say does not depend on the machine.
    char timing[128];
    std::snprintf(timing, sizeof timing, "played %zu rounds in %.1f s with %lld jobs\n", data.rounds.size(),
                  took.count(), *jobs);
    err << timing;
    return writeReport(data, line.text("out", "balance.jsonl"), out, err);
}

}  // namespace

int runBalance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    // The accepted options come from the command's help entry, so help and parser agree. An entry
    // named "balance" has to exist.
    const auto line = findCommandHelp("balance")->parse(args, error);
    if (!line) {
        err << "race: " << error << "\n";
        return kBadInput;
    }
    return line->has("merge") ? merge(*line, out, err) : play(*line, out, err);
}

}  // namespace race_app
