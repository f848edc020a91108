/*
 * Checks that each option in the command table appears in the help texts and the README, and that
 * the table parses arguments as declared. The first test walks commandHelps() and searches three
 * texts for every option: the command's own help, the whole program's help and the README. The
 * second feeds word lists to parse() and reads back flags, values, positional words and the error
 * text.
 */
#include "apps/sim/CommandLineHelp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace race_app {
namespace {

[[nodiscard]] std::string readme() {
    // A file that cannot be opened gives an empty string here, not an exception, so the caller
    // asserts on emptiness before searching it.
    std::ifstream in(std::string(RACE_SOURCE_DIR) + "/README.md");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CommandLineHelpTest, EveryOptionIsInTheHelpAndTheReadme) {
    const std::string documented = readme();
    ASSERT_FALSE(documented.empty());
    const std::string program = programHelp();
    for (const auto& command : commandHelps()) {
        const std::string own = command.text();
        EXPECT_NE(documented.find("race " + command.name), std::string::npos) << command.name;
        EXPECT_NE(own.find("exit codes:"), std::string::npos) << command.name;
        for (const auto& option : command.options) {
            const std::string word = "--" + option.name;
            EXPECT_FALSE(option.meaning.empty()) << command.name << " " << word;
            // The two leading spaces rule out a mention after a single space in a sentence; the
            // README search below accepts the bare word anywhere.
            EXPECT_NE(own.find("  " + word), std::string::npos) << command.name << " " << word;
            EXPECT_NE(program.find("  " + word), std::string::npos) << command.name << " " << word;
            EXPECT_NE(documented.find(word), std::string::npos) << "README lacks " << command.name << " " << word;
        }
    }
    EXPECT_NE(program.find("exit codes:"), std::string::npos);
    EXPECT_NE(documented.find("race --help"), std::string::npos);
}

TEST(CommandLineHelpTest, TheTableParsesFlagsAndValues) {
    std::string error;
    const auto line = findCommandHelp("play")->parse({"levels", "--bot", "--seed", "7", "--report", "json"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->has("bot"));
    EXPECT_EQ(line->text("seed"), "7");
    // "7" and "json" were taken as option values, so only "levels" remains positional.
    EXPECT_EQ(line->positional(), std::vector<std::string>{"levels"});

    // --bot's skill may be left out: it takes the next word unless that is an option.
    const auto skilled = findCommandHelp("play")->parse({"levels", "--bot", "expert", "--seed", "7"}, error);
    ASSERT_TRUE(skilled) << error;
    EXPECT_EQ(skilled->text("bot"), "expert");
    EXPECT_EQ(skilled->positional(), std::vector<std::string>{"levels"});
    const auto last = findCommandHelp("play")->parse({"levels", "--bot"}, error);
    ASSERT_TRUE(last) << error;
    EXPECT_TRUE(last->has("bot"));
    // A bare --bot reads as empty text, so has() is what shows it was given.
    EXPECT_EQ(last->text("bot"), "");

    // Options belong to their command: play accepts --bot, serve rejects it.
    EXPECT_FALSE(findCommandHelp("serve")->parse({"--bot"}, error));
    EXPECT_NE(error.find("--bot"), std::string::npos);
    EXPECT_FALSE(findCommandHelp("serve")->parse({"--port"}, error));
    EXPECT_NE(error.find("needs a value"), std::string::npos);
    EXPECT_EQ(findCommandHelp("no-such-command"), nullptr);
}

}  // namespace
}  // namespace race_app
