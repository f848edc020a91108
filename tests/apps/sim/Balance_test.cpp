/*
 * Checks the balance run from the playing of rounds to the finished report: records by level,
 * skill and seed, their summaries, the JSON lines and page made from them, the merging of shards,
 * and the trace taken of a live round. The Balance fixture plays its rounds once for the suite,
 * and its tests set them against the same rounds got another way: with more jobs, from the race
 * program run as a child process, or from shards merged again. The merge and summary tests play
 * nothing; they feed hand-written lines to mergeBalanceLines, and the summary tests pass the
 * merged data on to summariseLevels. The last test steps a world by hand and reads the RoundTally
 * that watches it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "apps/sim/BalanceCommand.h"
#include "apps/sim/BalancePage.h"
#include "apps/sim/BalanceRounds.h"
#include "apps/sim/BalanceSummary.h"
#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/Object.h"
#include "platform/settings/TempFolder.h"
#include "race/gamemanager.h"
#include "race/playerScript.h"

namespace race_app {
namespace {

using Json = nlohmann::ordered_json;

// RACE_SOURCE_DIR and RACE_BINARY_DIR have to be string literals defined by the build. The tests
// therefore read the levels of the source tree and run the program of the build tree.
const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";
const std::string kRace = std::string(RACE_BINARY_DIR) + "/apps/sim/race";
// The median check further down averages sorted times 3 and 4, the middle pair of eight, so
// another count needs other indexes there.
constexpr int kSeeds = 8;

// An ordered_json dumps its keys in the order they were inserted, so comparing these texts also
// compares the order of the fields, not only their values.
std::string linesOf(const std::vector<Json>& records) {
    std::string text;
    for (const Json& r : records) text += r.dump() + "\n";
    return text;
}

/// Two levels of the shipped build, two skills and eight seeds each, played
/// once with one job and once with four; the tests below share the rounds.
class Balance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<BalanceLevel> found;
        // The return value is an error, so false means success. The same holds for
        // playBalanceRounds and mergeBalanceLines wherever they are asserted here.
        ASSERT_FALSE(findBalanceLevels(kLevels, found));
        ASSERT_GE(found.size(), 2u);
        // Two levels, two skills and eight seeds make 32 rounds. The order of levels and skills
        // given here is the order the index arithmetic in the tests counts on, and an empty shard
        // asks for all the seeds.
        plan_ = BalancePlan{kLevels, {found[0], found[1]}, {findBotSkill("hold"), findBotSkill("expert")},
                            shardSeeds(kSeeds, {}), 1};
        ASSERT_FALSE(playBalanceRounds(plan_, oneJob_));
        // Only the number of jobs differs between the two runs, so a difference in the records can
        // come from nothing but how the work was spread. plan_ keeps four jobs from here on.
        plan_.jobs = 4;
        ASSERT_FALSE(playBalanceRounds(plan_, fourJobs_));
    }

    // Wraps the one-job rounds in the data an unsharded run would hold, leaving `shard` unset. The
    // skill names must stand in the order of plan_.skills, because the summaries are looked up by
    // position.
    static BalanceData oneRun() {
        BalanceData data;
        data.levels = plan_.levels;
        data.skills = {"hold", "expert"};
        data.seeds = kSeeds;
        data.rounds = oneJob_;
        return data;
    }

    // Shared by all tests of the suite and filled before the first. A test that needs another plan
    // copies plan_ and changes the copy, so that the tests can run in any order.
    static BalancePlan plan_;
    static std::vector<Json> oneJob_;
    static std::vector<Json> fourJobs_;
};
BalancePlan Balance::plan_;
std::vector<Json> Balance::oneJob_;
std::vector<Json> Balance::fourJobs_;

TEST_F(Balance, RoundsAreTheSameWhateverTheNumberOfJobs) {
    ASSERT_EQ(oneJob_.size(), 4u * kSeeds);
    EXPECT_EQ(linesOf(oneJob_), linesOf(fourJobs_));
    // In level order, then skill order, then seed order.
    for (std::size_t i = 0; i < oneJob_.size(); ++i) {
        // The seed changes fastest, then the skill, then the level. Record 21, for example, has 21
        // / 16 = 1, the second level; 21 / 8 = 2, which is even, so "hold"; and 21 % 8 + 1 = 6 as
        // its seed.
        EXPECT_EQ(oneJob_[i]["level"], plan_.levels[i / (2 * kSeeds)].index);
        EXPECT_EQ(oneJob_[i]["skill"], (i / kSeeds) % 2 == 0 ? "hold" : "expert");
        EXPECT_EQ(oneJob_[i]["seed"], i % kSeeds + 1);
    }
}

/// The round report `race play LEVELS --level L --bot SKILL --seed S --report json` prints.
Json playedReport(int level, const std::string& skill, long long seed) {
    // Runs the program through the shell and returns the first round of the last line it prints
    // that is not empty. When the pipe fails, the text does not parse or the report has no
    // "rounds", the result is a null Json, so callers have to check is_object() before they read a
    // field.
    const std::string command = kRace + " play " + kLevels + " --level " + std::to_string(level) + " --bot " + skill +
                                " --seed " + std::to_string(seed) + " --report json 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // Output longer than the buffer arrives over several passes. The bytes carry no
        // terminating zero, so each append is given the count that fread returned.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    std::istringstream lines(output);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    // With exceptions switched off, text that does not parse gives a discarded value, which is no
    // object and so ends as the null result below.
    const Json report = Json::parse(last, nullptr, false);
    return report.is_object() && report.contains("rounds") ? report["rounds"][0] : Json();
}

TEST_F(Balance, RoundsAndSummariesAgreeWithTheRoundReportsOfRacePlay) {
    const auto summaries = summariseLevels(oneRun());
    // `l` counts pairs of level and skill, in the order of the summaries: l = 3 is the second
    // level (3 / 2 = 1) with the second skill (3 % 2 = 1), "expert".
    for (std::size_t l = 0; l < 2 * plan_.levels.size(); ++l) {
        const BalanceLevel& level = plan_.levels[l / 2];
        const std::string skill(plan_.skills[l % 2]->name);
        int won = 0, lost = 0;
        std::vector<double> seconds;
        std::map<std::string, long long> eliminated;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            const Json report = playedReport(level.index, skill, seed);
            // Eight records belong to each pair and seeds start at 1, so l = 2 with seed 3 reads
            // record 2 * 8 + 3 - 1 = 18.
            const Json& record = oneJob_[l * kSeeds + seed - 1];
            // A fatal check, because the comparisons below read fields that a missing report does
            // not have.
            ASSERT_TRUE(report.is_object()) << "no report for level " << level.index << " " << skill << " seed " << seed;
            EXPECT_EQ(record["outcome"], report["outcome"]) << "seed " << seed;
            EXPECT_EQ(record["qualified"], report["qualified"]) << "seed " << seed;
            EXPECT_EQ(record["eliminated"], report["eliminated"]) << "seed " << seed;
            EXPECT_EQ(record["seconds"], report["seconds"]) << "seed " << seed;
            // The two counts are kept apart instead of deriving one from the other, since an
            // unfinished round is neither won nor lost.
            won += report["outcome"] == "won";
            lost += report["outcome"] == "lost";
            seconds.push_back(report["seconds"]);
            // The index is turned into text because the summary's "runner_index" is a JSON object,
            // whose keys are strings.
            if (!report["eliminated"].is_null()) ++eliminated[std::to_string(report["eliminated"]["index"].get<int>())];
        }
        std::sort(seconds.begin(), seconds.end());
        const Json& summary = summaries[l];
        EXPECT_EQ(summary["skill"], skill);
        EXPECT_EQ(summary["won"], won);
        EXPECT_EQ(summary["lost"], lost);
        EXPECT_DOUBLE_EQ(summary["win_rate"].get<double>(), won / double(kSeeds));
        // Unfinished rounds have no time.
        const auto finished = static_cast<std::size_t>(won + lost);
        seconds.resize(finished);
        // The times are compared only when all eight rounds finished; with fewer, elements 3 and 4
        // would not be the middle pair, or would not exist.
        if (finished == kSeeds) {
            EXPECT_NEAR(summary["seconds"]["median"].get<double>(), (seconds[3] + seconds[4]) / 2.0, 0.006);
            EXPECT_EQ(summary["seconds"]["min"], seconds.front());
            EXPECT_EQ(summary["seconds"]["max"], seconds.back());
        }
        EXPECT_EQ(summary["eliminated"]["player"], lost);
        for (const auto& [index, count] : eliminated) EXPECT_EQ(summary["eliminated"]["runner_index"][index], count);
        // The sum starts from the losses because a lost round has no place. Three losses, for
        // example, leave five rounds for the placings to account for.
        long long placed = lost;
        for (const auto& [place, count] : summary["placings"].items()) placed += count.get<long long>();
        EXPECT_EQ(placed, kSeeds) << "every round is a place or a loss";
    }
}

TEST_F(Balance, ShardsPlayedApartAndMergedGiveTheReportOfOneRun) {
    const BalanceData whole = oneRun();
    const std::string wholeLines = balanceLines(whole, summariseLevels(whole));
    std::vector<std::pair<std::string, std::string>> files;
    for (int index = 3; index >= 1; --index) {  // given in any order
        BalanceData shard;
        shard.levels = plan_.levels;
        shard.skills = {"hold", "expert"};
        // A shard states the seed count of the whole run, not its own share. Merging refuses files
        // whose heads differ and uses this count to tell which seeds are missing.
        shard.seeds = kSeeds;
        shard.shard = BalanceShard{index, 3};
        BalancePlan plan = plan_;
        // The plan knows nothing of shards, only of seeds, so this line decides what is played.
        // Shard 2 of 3 gets seeds 2, 5 and 8. The `shard` set above only labels the data.
        plan.seeds = shardSeeds(kSeeds, *shard.shard);
        plan.jobs = 2;
        ASSERT_FALSE(playBalanceRounds(plan, shard.rounds));
        files.emplace_back("shard" + std::to_string(index), balanceLines(shard, summariseLevels(shard)));
    }
    BalanceData merged;
    const auto error = mergeBalanceLines(files, merged);
    ASSERT_FALSE(error) << *error;
    // The summaries written in the shard files cover their own seeds alone, so those of the merged
    // run are worked out again from all the rounds.
    const auto summaries = summariseLevels(merged);
    EXPECT_EQ(balanceLines(merged, summaries), wholeLines);
    EXPECT_EQ(balancePage(balanceHead(merged), summaries), balancePage(balanceHead(whole), summariseLevels(whole)));
}

TEST_F(Balance, TheCommandWritesTheLinesAndThePageAndMergesItsOwnShards) {
    settings_test::TempFolder folder;
    ASSERT_TRUE(folder.valid());
    std::ostringstream out, err;
    // This shard names its skills in the other order than the next one. As merging accepts only
    // equal heads, the two files join only if the command brings the names into one order of its
    // own.
    ASSERT_EQ(runBalance({kLevels, "--seeds", "2", "--skills", "expert,novice", "--shard", "1/2", "--jobs", "2", "--out",
                          folder.file("a.jsonl")},
                         out, err),
              0)
        << err.str();
    ASSERT_EQ(runBalance({kLevels, "--seeds", "2", "--skills", "novice,expert", "--shard", "2/2", "--out",
                          folder.file("b.jsonl")},
                         out, err),
              0);
    // The second shard is given first, so the bytes compared below also show that the order of the
    // files does not reach the output.
    ASSERT_EQ(runBalance({"--merge", folder.file("b.jsonl"), folder.file("a.jsonl"), "--out", folder.file("m.jsonl")},
                         out, err),
              0)
        << err.str();
    ASSERT_EQ(runBalance({kLevels, "--seeds", "2", "--skills", "novice,expert", "--out", folder.file("one.jsonl")}, out, err),
              0);
    EXPECT_NE(out.str().find("novice"), std::string::npos) << "a line a level and skill";
    // Each run with --out writes a page beside its lines under the same stem, so m.jsonl comes
    // with m.html. Both are compared byte for byte with what the single run wrote.
    EXPECT_EQ(settings_test::readBytes(folder.file("m.jsonl")), settings_test::readBytes(folder.file("one.jsonl")));
    EXPECT_EQ(settings_test::readBytes(folder.file("m.html")), settings_test::readBytes(folder.file("one.html")));
    const std::string page = settings_test::readBytes(folder.file("one.html"));
    EXPECT_NE(page.find("id=\"balance-data\""), std::string::npos);
    for (const char* outside : {" src=", " href=", "<link", "@import", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << "the page is one file: no " << outside;
}

/// The lines of a JSON lines file but those of one kind.
std::string linesBut(const std::string& text, const std::string& kind) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.find("{\"kind\":\"" + kind + "\"") != 0) kept += line + "\n";
    return kept;
}

TEST_F(Balance, ARecordRacesAsOneMoreRunnerAndChangesNoOtherByte) {
    settings_test::TempFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::string record = folder.file("run.txt");
    // The race is played on the second level of the plan and saved to `record`. Dropping the error
    // stream and keeping the last line leaves just the report to parse.
    const std::string played = kRace + " play " + kLevels + " --level " + std::to_string(plan_.levels[1].index) +
                               " --bot novice --seed 4 --record " + record + " --report json 2>/dev/null | tail -n 1";
    std::string report;
    if (FILE* pipe = popen(played.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
        pclose(pipe);
    }
    const Json round = Json::parse(report, nullptr, false);
    ASSERT_TRUE(round.is_object()) << report;

    std::ostringstream out, err;
    const std::vector<std::string> plan = {kLevels, "--seeds", "3", "--skills", "hold,expert", "--jobs", "2"};
    // Both runs start from the same arguments and differ only in the ghost and the output file.
    // Whatever else differs in the two files was therefore caused by the ghost.
    auto with = plan, without = plan;
    with.insert(with.end(), {"--ghost", record, "--out", folder.file("with.jsonl")});
    without.insert(without.end(), {"--out", folder.file("without.jsonl")});
    ASSERT_EQ(runBalance(with, out, err), 0) << err.str();
    ASSERT_EQ(runBalance(without, out, err), 0) << err.str();
    const std::string withLines = settings_test::readBytes(folder.file("with.jsonl"));
    // With the ghost lines taken out, the rounds and summaries have to match byte for byte, so
    // racing the record may not disturb the other runners or the numbers their rounds draw.
    EXPECT_EQ(linesBut(withLines, "ghost"), settings_test::readBytes(folder.file("without.jsonl")));
    EXPECT_NE(out.str().find("ghost (Player, level " + std::to_string(plan_.levels[1].index)), std::string::npos)
        << out.str();

    const std::size_t at = withLines.find("{\"kind\":\"ghost\"");
    ASSERT_NE(at, std::string::npos);
    // The length given to substr is the distance to the next newline, which cuts out this one
    // record; the lines after it would make the parse fail.
    const Json ghost = Json::parse(withLines.substr(at, withLines.find('\n', at) - at));
    const Json& playedRound = round["rounds"][0];
    EXPECT_EQ(ghost["level"], playedRound["level"]);
    // Racing the record again has to end as the round did when it was recorded.
    for (const char* field : {"outcome", "qualified", "eliminated", "seconds"})
        EXPECT_EQ(ghost[field], playedRound[field]) << field;
    // The record belongs to one level, so three seeds give three rounds for each skill however
    // many levels the folder holds. That also makes 3 the most "ahead" can reach.
    EXPECT_EQ(ghost["raced"]["expert"]["rounds"], 3);
    EXPECT_LE(ghost["raced"]["hold"]["ahead"].get<int>(), 3);
}

TEST(BalanceCommand, RefusesBadArgumentsWithAMessage) {
    settings_test::TempFolder folder;
    // `says` is a piece of the expected message, enough to tell which rule refused the arguments
    // without fixing the whole wording.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "one levels folder"},
        {{kLevels, kLevels}, "one levels folder"},
        {{folder.path()}, "no levels folder"},
        {{kLevels, "--seeds", "0"}, "--seeds"},
        {{kLevels, "--jobs", "many"}, "--jobs"},
        {{kLevels, "--shard", "4/3"}, "--shard"},
        {{kLevels, "--shard", "0/3"}, "--shard"},
        {{kLevels, "--shard", "1/"}, "--shard"},
        {{kLevels, "--shard", "x/3"}, "--shard"},
        {{kLevels, "--seeds", "1", "--out", folder.file("report.html")}, "beside it"},
        {{"--merge"}, "JSON lines files"},
        {{"--merge", folder.file("none.jsonl")}, "cannot read"},
        {{"--merge", folder.file("none.jsonl"), "--seeds", "3"}, "files and --out only"},
        {{kLevels, "--fast"}, "unknown option"},
        {{kLevels, "--skills", "pro"}, "--skills takes names from hold, novice"},
        {{kLevels, "--skills", "hold,,expert"}, "got \"\""},
        {{"--merge", folder.file("none.jsonl"), "--skills", "hold"}, "files and --out only"},
        {{kLevels, "--ghost", "AAAA"}, "--ghost: the record"},
        {{kLevels, "--ghost", std::string(RACE_SOURCE_DIR) + "/tests/golden/level5-novice.record", "--shard", "1/2"},
         "not a shard"},
    };
    for (const auto& c : cases) {
        // The streams are new for each case, so a message left by an earlier case cannot satisfy
        // the search.
        std::ostringstream out, err;
        EXPECT_EQ(runBalance(c.args, out, err), 2) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
    // The page takes the name of the lines file with .html in place of its ending, so lines
    // written to report.html would claim the page's own name. The refusal has to come before
    // anything is written.
    EXPECT_FALSE(std::filesystem::exists(folder.file("report.html")));
}

TEST(BalanceShard, SplitsTheSeedsWithoutGapsOrOverlaps) {
    std::vector<std::uint64_t> all;
    for (int index = 1; index <= 3; ++index) {
        // Shard numbers start at 1, and a shard takes its own number and then every third seed
        // after it.
        const auto seeds = shardSeeds(10, {index, 3});
        all.insert(all.end(), seeds.begin(), seeds.end());
    }
    // Sorted, the seeds of all shards must be exactly 1 to 10. A seed given to two shards would
    // make the list too long, and a seed given to none would make it too short.
    std::sort(all.begin(), all.end());
    std::vector<std::uint64_t> expected(10);
    for (int i = 0; i < 10; ++i) expected[i] = i + 1;
    EXPECT_EQ(all, expected);
    EXPECT_EQ(shardSeeds(10, {2, 3}), (std::vector<std::uint64_t>{2, 5, 8}));
    // Shard 3 of 4 would begin at seed 3, past the last seed 2. That gives an empty list, not an
    // error.
    EXPECT_TRUE(shardSeeds(2, {3, 4}).empty()) << "more shards than seeds: some have none";
}

// --- merging refuses what is not one whole run ----------------------------------------

std::string headLine(int seeds, const std::string& name = "Level1", const std::string& skills = R"(["expert"])") {
    return R"({"kind":"balance","levels":[{"index":1,"name":")" + name + R"("}],"skills":)" + skills +
           R"(,"seeds":)" + std::to_string(seeds) + "}\n";
}
/// A knock-back of a round record; `who` is "player" or an AI runner's name.
std::string hit(const std::string& who, int obstacle, double at) {
    Json k = {{"runner", who == "player" ? "player" : "ai"}, {"name", who == "player" ? "Player" : who},
              {"obstacle", obstacle}, {"kind", obstacle ? "stickObs" : ""}, {"path", "Shuttle/" + std::to_string(obstacle)},
              {"at", at}};
    return k.dump();
}
// Starts from a valid won round and lays `change` over it. The update replaces whole top-level
// fields, so a change with "knockbacks" drops the default knock-back instead of adding to it, and
// one with "eliminated" has to give the full object.
std::string roundLine(int seed, const std::string& change = "") {
    Json round = Json::parse(R"({"kind":"round","level":1,"skill":"expert","seed":1,"outcome":"won","place":2,
        "runners":3,"seconds":40.5,"qualified":["Ava","Player"],"eliminated":{"name":"Zed","index":2},"progress":1.0,
        "obstacles":{"1":0.25},"reached":[1],"loops":[],"knockbacks":[)" + hit("player", 1, 0.24) + "]}");
    round["seed"] = seed;
    if (!change.empty()) round.update(Json::parse(change));
    return round.dump() + "\n";
}

TEST(BalanceMerge, JoinsShardsAndRefusesWhatIsNotOneWholeRun) {
    // The first two cases hold seeds 1 and 2 once each and must merge. The second also gives its
    // rounds in reverse and carries a "level" line, which is accepted but not counted as a round.
    const struct {
        std::vector<std::string> files;
        std::string says;  // empty: merged
    } cases[] = {
        {{headLine(2) + roundLine(1), headLine(2) + roundLine(2)}, ""},
        {{headLine(2) + roundLine(2) + roundLine(1) + R"({"kind":"level","level":1})" "\n"}, ""},
        {{headLine(2) + roundLine(1)}, "1 of 2 seeds missing, the first 2"},
        {{headLine(2) + roundLine(1) + roundLine(2), headLine(2) + roundLine(2)}, "given twice"},
        {{headLine(2) + roundLine(1), headLine(3) + roundLine(2)}, "another run's head"},
        {{headLine(2) + roundLine(1), headLine(2, "Other") + roundLine(2)}, "another run's head"},
        {{roundLine(1)}, "a round before the head line"},
        {{""}, "no head line"},
        {{headLine(1) + headLine(1)}, "a second head line"},
        {{headLine(1) + "{not json\n"}, "not a record"},
        {{headLine(1) + R"({"kind":"other"})" "\n"}, "unknown kind"},
        {{headLine(1) + roundLine(2)}, "a seed outside 1..1"},
        {{headLine(1) + roundLine(1, R"({"level":7})")}, "a level the head does not list"},
        {{headLine(1) + roundLine(1, R"({"outcome":"drawn"})")}, "an outcome other than"},
        {{headLine(1) + roundLine(1, R"({"seconds":"soon"})")}, "seconds"},
        {{headLine(1) + roundLine(1, R"({"obstacles":{"x":0.5}})")}, "obstacle entry \"x\""},
        {{headLine(1) + roundLine(1, R"({"knockbacks":[{"obstacle":1,"runner":"crowd","at":0.2}]})")}, "knock-back"},
        {{headLine(1) + roundLine(1, R"({"knockbacks":[{"obstacle":1,"runner":"ai","at":0.2}]})")}, "knock-back"},
        {{headLine(1) + roundLine(1, R"({"skill":"hold"})")}, "a skill the head does not list"},
        {{headLine(1, "Level1", "[]") + roundLine(1)}, "a head without its skills"},
        {{headLine(1) + roundLine(1), headLine(1, "Level1", R"(["hold","expert"])")}, "another run's head"},
        {{headLine(1) + roundLine(1, R"({"progress":7})")}, "progress"},
        {{headLine(1) + roundLine(1, R"({"eliminated":{"name":"Zed"}})")}, "eliminated"},
        {{headLine(1) + roundLine(1, R"({"reached":null})")}, "reached that is no list"},
        {{headLine(1) + R"({"kind":"round","level":1,"seed":1})" "\n"}, "a round without \"skill\""},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> files;
        for (std::size_t i = 0; i < c.files.size(); ++i) files.emplace_back("f" + std::to_string(i), c.files[i]);
        BalanceData merged;
        const auto error = mergeBalanceLines(files, merged);
        if (c.says.empty()) {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(merged.rounds.size(), 2u);
            // Holds for the case that gives seed 2 first as well, so merging puts the rounds in
            // seed order.
            EXPECT_EQ(merged.rounds[0]["seed"], 1);
            continue;
        }
        // Fatal, because the next line dereferences the error.
        ASSERT_TRUE(error) << c.says;
        EXPECT_NE(error->find(c.says), std::string::npos) << *error;
    }
}

TEST(BalanceSummary, CountsObstaclesByRoundsThatReachThem) {
    BalanceData data;
    // Round 1 has the default single knock-back of the player, round 2 has two of the player and
    // one of Ava, and round 3 is lost before the obstacle is reached.
    std::vector<std::pair<std::string, std::string>> files{
        {"f", headLine(3) + roundLine(1) +
                  roundLine(2, R"({"knockbacks":[)" + hit("player", 1, 0.24) + "," + hit("player", 1, 0.24) + "," +
                                   hit("Ava", 1, 0.26) + "]}") +
                  roundLine(3, R"({"outcome":"lost","place":null,"eliminated":null,"progress":0.2,"reached":[],
                      "knockbacks":[)" + hit("Ava", 0, 0.99) + "]}")}};
    ASSERT_FALSE(mergeBalanceLines(files, data));
    const Json summary = summariseLevels(data)[0];
    const Json& obstacle = summary["obstacles"][0];
    EXPECT_EQ(obstacle["reached"], 2);
    EXPECT_EQ(obstacle["player_knockbacks"], 3);
    EXPECT_EQ(obstacle["player_rounds"], 2);
    // The rate divides the rounds with a knock-back by the rounds that reached the obstacle, 2 /
    // 2. Dividing the three knock-backs would give 1.5, and dividing by all three rounds would
    // hide that round 3 never got there.
    EXPECT_DOUBLE_EQ(obstacle["player_rate"].get<double>(), 1.0) << "both rounds that reached it";
    EXPECT_EQ(obstacle["ai_knockbacks"], 1);
    EXPECT_EQ(summary["obstacles"].size(), 1u) << "an obstacle without its number is only placed along the course";
    EXPECT_EQ(summary["placings"], Json::parse(R"({"1":0,"2":2})"));
    // Zed's index 2 is counted for rounds 1 and 2. Round 3 names nobody in "eliminated", yet
    // counts for the player because it was lost.
    EXPECT_EQ(summary["eliminated"], Json::parse(R"({"player":1,"runner_index":{"2":2}})"));
    const auto& along = summary["along"];
    // The stretch is the whole part of position times 40: 0.24 gives 9.6 and so 9, 0.26 gives 10.4
    // and so 10, and 0.99 gives 39.6 and so 39, the last one.
    EXPECT_EQ(along["player"][9], 3);  // 0.24 of 40 stretches
    EXPECT_EQ(along["ai"][10], 1);
    EXPECT_EQ(along["ai"][39], 1);
}

TEST(BalanceSummary, FlagsARunnerSentBackMoreThanThreeTimesByOneObstacleAndMarksOutlyingTimes) {
    // Returns the knock-backs joined by commas but without brackets, so that the lists of two
    // runners can be put into one array.
    const auto hits = [](const std::string& who, int times) {
        std::string list;
        for (int i = 0; i < times; ++i) list += (list.empty() ? "" : ",") + hit(who, 1, 0.24);
        return list;
    };
    std::vector<std::pair<std::string, std::string>> files{
        {"f", headLine(5) + roundLine(1, R"({"seconds":40.0,"knockbacks":[)" + hits("Ava", 3) + "]}") +
                  roundLine(2, R"({"seconds":41.0,"knockbacks":[)" + hits("Ava", 4) + "," + hits("player", 5) + "]}") +
                  roundLine(3, R"({"seconds":42.0,"knockbacks":[)" + hits("Zed", 6) + "]}") +
                  roundLine(4, R"({"seconds":43.0})") + roundLine(5, R"({"seconds":100.0})")}};
    BalanceData data;
    ASSERT_FALSE(mergeBalanceLines(files, data));
    const Json summary = summariseLevels(data)[0];
    // Counts rounds, not loops: round 2 has two looping runners but adds one, and round 3 adds the
    // other. The obstacle's own "loops" below counts the runners and so comes to 3.
    EXPECT_EQ(summary["loops"]["rounds"], 2) << "three knock-backs are no loop; four are";
    EXPECT_EQ(summary["loops"]["worst"],
              Json::parse(R"({"runner":"ai","name":"Zed","obstacle":1,"kind":"stickObs","times":6,"seed":3})"));
    EXPECT_EQ(summary["obstacles"][0]["loops"], 3) << "Ava's and the player's in round 2, Zed's in round 3";
    // 3 for Ava in round 1, 4 + 5 in round 2, 6 in round 3 and the default one in each of rounds 4
    // and 5 make 20.
    EXPECT_EQ(summary["along"]["kinds"]["stickObs"][9], 20) << "with the one knock-back of each other round";
    // The values fit the usual box-plot rule: quartiles 41 and 43 put the upper limit at 43 + 1.5
    // * 2 = 46. 100 lies beyond it, and the whisker ends at 43, the largest time within.
    EXPECT_EQ(summary["seconds"]["outliers"], Json::parse("[100.0]"));
    EXPECT_EQ(summary["seconds"]["whisker_high"], 43.0);
    EXPECT_EQ(loopsOf(Json::parse("[" + hits("player", 5) + "," + hits("Ava", 4) + "]")),
              Json::parse(R"([{"runner":"player","name":"Player","obstacle":1,"kind":"stickObs","times":5},
                              {"runner":"ai","name":"Ava","obstacle":1,"kind":"stickObs","times":4}])"));
}

TEST(BalancePage, NoTextOfTheDataCanCloseItsScriptElement) {
    // An HTML parser ends a script element at the first closing tag it meets, even inside a JSON
    // string, so such text has to be escaped in the page and still parse back to the same name.
    const std::string name = "</script><img src=x onerror=alert(1)>&amp;";
    const std::string page = balancePage(Json::parse(headLine(1)), {Json{{"name", name}}});
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // 18 is the length of the searched text, so `start` is the first character of the JSON. If the
    // name's closing tag were left as it is, `end` would fall inside the string and the parse
    // would throw.
    const auto start = page.find("id=\"balance-data\">") + 18;
    const auto end = page.find("</script>", start);
    const Json data = Json::parse(page.substr(start, end - start));
    EXPECT_EQ(data["levels"][0]["name"], name) << "the text comes back whole once parsed";
    // By default dump() throws on bytes that are not valid UTF-8, such as this one, so the
    // function has to deal with them itself.
    EXPECT_NO_THROW(static_cast<void>(scriptSafeJson(Json{{"name", std::string("bad \xff utf-8")}})));
}

// --- the round's trace -------------------------------------------------------------------

TEST(RoundTally, TellsEachKnockBackWithItsObstacleAndWhereThePlayerGot) {
    // The round state is static and outlives a session, so it is cleared before this one begins.
    race::gamemanager::resetRoundState();
    GameSession session({});
    engine::SceneCatalog catalog;
    const std::string fixture = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/spine.json";
    catalog.add("Boot", fixture);
    catalog.add("Spine", fixture);
    engine::World& world = session.world();
    world.setCatalog(catalog);
    ASSERT_FALSE(world.openScene(1));
    RoundTrace trace;
    {
        // The tally lives only in this block, while the trace is declared outside it so that it
        // can be copied out first and checked afterwards.
        RoundTally tally(world);
        race::gamemanager::Instance->StartGameMethod();
        // No matching release follows, so the touch stays down through all the steps.
        world.input().push({engine::TouchEvent::Kind::Down});
        for (int i = 0; i < 600; ++i) {  // 12 s: the player meets obstacle "2" at z = 60 of 100
            world.step(0.02f);
            tally.afterFrame();
        }
        engine::Object* obstacle = world.find("2");
        ASSERT_NE(obstacle, nullptr);
        // Sends the player back by a direct call, without a contact, so the trace must hold a
        // second event.
        world.find("partcipants/Player")->getComponent<race::playerScript>()->LaserMethod(*obstacle);
        trace = tally.trace();
    }
    EXPECT_EQ(trace.runners, 3);
    EXPECT_EQ(trace.player, "Player");
    ASSERT_EQ(trace.obstacles.size(), 1u) << "only objects named with a number of the respawn table";
    EXPECT_NEAR(trace.obstacles.at(2), 0.6, 0.01);
    EXPECT_EQ(trace.reached, std::vector<int>{2});
    ASSERT_EQ(trace.knockBacks.size(), 2u) << "the contact and the LaserMethod call";
    for (const KnockBackEvent& e : trace.knockBacks) {
        EXPECT_TRUE(e.player);
        EXPECT_EQ(e.runner, "Player");
        EXPECT_EQ(e.obstacle, 2);
        EXPECT_EQ(e.path, world.find("2")->path());
    }
    // Slightly less than the obstacle's own 0.6, since the runner touches its near side before
    // reaching its centre.
    EXPECT_NEAR(trace.knockBacks[0].position, 0.59, 0.02);
    // Gone with the tally: a knock-back now reaches nobody.
    world.find("partcipants/Player")->getComponent<race::playerScript>()->LaserMethod(*world.find("2"));
}

}  // namespace
}  // namespace race_app
