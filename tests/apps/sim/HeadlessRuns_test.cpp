// `race play` prints the same log every time for the same arguments, the
// same served document and the same seed, however slowly the server answers.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/wait.h>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/net/LoopbackServer.h"

namespace {

/// What the command prints on its standard output, and its exit status.
struct CommandRun {
    std::string out;
    int status = -1;
};

/// The first line where two outputs part, for a short failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t endA = a.find('\n', start);
        const std::size_t endB = b.find('\n', start);
        const std::string lineA = a.substr(start, endA == std::string::npos ? std::string::npos : endA - start);
        const std::string lineB = b.substr(start, endB == std::string::npos ? std::string::npos : endB - start);
        if (lineA != lineB || endA == std::string::npos || endB == std::string::npos)
            return "at byte " + std::to_string(start) + ": \"" + lineA + "\" against \"" + lineB + "\"";
        start = endA + 1;
    }
}

CommandRun runCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), got);
    run.status = ::pclose(pipe);
    return run;
}

// Thresholds of 59 register every install whatever the second of the clock,
// so that the document's effect does not depend on when the run starts.
constexpr const char* kDocument = R"({"Time": 59, "SingularAdCount": 1, "TenjinTime": 59, "TenjinAdCount": 1,
 "TenjinId": "T", "AdjustTime": 59, "AdjustAdCount": 1, "AdjustId": "a", "Sandbox": 1, "KochavaId": "k",
 "KochavaTime": 59, "KochavaAdCount": 1, "URL": "u", "TestingCount": 1, "TestingTime": 59})";

TEST(HeadlessRuns, TenRunsOfEveryModePrintTheSameLogWhileTheServerAnswersSlowly) {
    engine::test::LoopbackServer server;
    server.serveSlowly("/config/remote.json", 200, kDocument, std::chrono::milliseconds(20),
                       std::chrono::milliseconds(300));
    ASSERT_TRUE(server.start());
    const std::string race = std::string(RACE_BINARY_DIR) + "/apps/sim/race play '" + RACE_SOURCE_DIR + "/levels' ";
    const std::string common = " --seed 5 --config-url '" + server.url("/config/remote.json") + "' 2>&1";
    const struct {
        const char* mode;
        std::string arguments;
    } modes[] = {
        {"plain play", "--seconds 3"},
        {"input script",
         "--level 6 --seconds 8 --report json --input '" + std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/level6_spine.txt'"},
        {"bot round", "--level 1 --bot --report json"},
        {"novice bot round", "--level 3 --bot novice --report json"},
        {"bot rounds", "--bot --rounds 2 --report json"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        const std::string command = race + mode.arguments + common;
        std::vector<std::future<CommandRun>> runs;
        for (int i = 0; i < 10; ++i) runs.push_back(std::async(std::launch::async, runCommand, command));
        const CommandRun first = runs.front().get();
        ASSERT_EQ(first.status, 0) << first.out.substr(0, 2000);
        // The document was fetched and applied in the run.
        EXPECT_NE(first.out.find("Greeneye"), std::string::npos) << first.out.substr(0, 2000);
        for (std::size_t i = 1; i < runs.size(); ++i) {
            const CommandRun other = runs[i].get();
            EXPECT_EQ(other.status, first.status);
            EXPECT_TRUE(other.out == first.out) << "run " << i + 1 << " differs " << firstDifference(first.out, other.out);
        }
    }
}

TEST(HeadlessRuns, AnUnknownSkillIsRefusedWithTheSkillsThereAre) {
    const CommandRun run = runCommand(std::string(RACE_BINARY_DIR) + "/apps/sim/race play '" + RACE_SOURCE_DIR +
                                      "/levels' --level 1 --bot pro 2>&1");
    EXPECT_EQ(WEXITSTATUS(run.status), 2);
    EXPECT_NE(run.out.find("--bot takes a skill, one of hold, novice, casual, skilled, expert, got \"pro\""),
              std::string::npos)
        << run.out;
}

TEST(HeadlessRuns, GhostAndRecordRefuseWhatTheyCannotPlayWithTheReason) {
    const std::string race = std::string(RACE_BINARY_DIR) + "/apps/sim/race play '" + RACE_SOURCE_DIR + "/levels' ";
    const std::string record = std::string("'") + RACE_SOURCE_DIR + "/tests/golden/level5-novice.record'";
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--ghost 'not a record!'", 2, "--ghost: the record is not base64url text"},
        {"--ghost AgAAAAAA", 2, "another version of the game"},
        {"--ghost " + record + " --seed 3", 2, "not with --seed"},
        {"--ghost " + record + " --bot", 2, "not with --bot"},
        {"--level 2 --bot --rounds 2 --record /dev/null", 2, "--record writes one round"},
        {"--level 2 --bot --frame-time 0.02 --record /dev/null", 2, "--record writes one round"},
        // A round nobody started from its menu makes no record: an error, and nothing written.
        {"--level 2 --seconds 1 --record /dev/null", 1, "--record: the round was not started from its menu"},
        {"--seconds 1 --record /dev/null", 1, "--record: the run did not start on a race level's scene"},
    };
    for (const auto& c : cases) {
        const CommandRun run = runCommand(race + c.args + " 2>&1");
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    }
}

/// Whether the text holds a byte that steers a terminal (anything below a
/// space but the line ends the program writes itself, and DEL).
bool holdsTerminalControls(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    }
    return false;
}

// A file or a server cannot clear the screen, ring, or print a fake line of
// its own: what they say reaches the terminal escaped.
TEST(HeadlessRuns, TextFromFilesAndTheNetworkReachesTheTerminalEscaped) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("race-terminal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string scene = (folder / "hostile.json").string();
    std::ofstream(scene) << R"({"name": "hostile", "objects": [{"name": "Bob\u001b[2J\u0007\rok level1.json",)"
                         << R"( "components": [{"type": "NoSuchBehaviour"}]}]})";
    const CommandRun validate = runCommand(std::string(RACE_BINARY_DIR) + "/apps/sim/race validate '" + scene + "' 2>&1");
    EXPECT_NE(validate.status, 0);
    EXPECT_NE(validate.out.find("Bob\\x1B[2J\\x07\\rok level1.json"), std::string::npos) << validate.out;
    EXPECT_FALSE(holdsTerminalControls(validate.out)) << validate.out;

    engine::test::LoopbackServer server;
    server.serve("/config/remote.json", 502, "\x1B]0;owned\x07<h1>Bad gateway</h1>\r\nok", "text/html");
    ASSERT_TRUE(server.start());
    const CommandRun play = runCommand(std::string(RACE_BINARY_DIR) + "/apps/sim/race play '" + RACE_SOURCE_DIR +
                                       "/levels' --seconds 1 --config-url '" + server.url("/config/remote.json") +
                                       "' 2>&1");
    EXPECT_EQ(play.status, 0) << play.out.substr(0, 2000);
    EXPECT_NE(play.out.find("json(not JSON: 34 bytes of binary data)"), std::string::npos) << play.out.substr(0, 2000);
    EXPECT_FALSE(holdsTerminalControls(play.out));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
