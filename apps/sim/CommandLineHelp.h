#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/sim/CommandLine.h"

namespace race_app {

/// The program's exit codes, the same for every command (the help lists them).
inline constexpr int kOk = 0;
inline constexpr int kRuntimeFailure = 1;
inline constexpr int kBadInput = 2;

/// One option of a command: its name (without "--"), what its value is
/// called ("" for a bare flag) and what it does.
struct OptionHelp {
    std::string name;
    std::string value;
    std::string meaning;
};

/// A command of `race`: its synopsis, what it does and its options. The same
/// table parses the command's words and prints its --help, so the two
/// cannot disagree.
struct CommandHelp {
    std::string name;
    std::string synopsis;  // the words after "race NAME"
    std::string summary;
    std::vector<OptionHelp> options;

    /// Parses the words after the command name against its options.
    [[nodiscard]] std::optional<CommandLine> parse(const std::vector<std::string>& args, std::string& error) const;
    /// The command's help: synopsis, summary, every option with its meaning
    /// and the exit codes.
    [[nodiscard]] std::string text() const;
};

/// Every command of the program, in the order the help lists them.
[[nodiscard]] const std::vector<CommandHelp>& commandHelps();
/// The command called `name`; nothing for an unknown name.
[[nodiscard]] const CommandHelp* findCommandHelp(const std::string& name);
/// `race --help`: every command with its options, and the exit codes.
[[nodiscard]] std::string programHelp();
/// The short usage printed when the words make no sense.
[[nodiscard]] std::string programUsage();
/// Whether the words ask for help ("--help" or "-h").
[[nodiscard]] bool asksForHelp(const std::vector<std::string>& args);

}  // namespace race_app
