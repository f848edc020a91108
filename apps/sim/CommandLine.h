#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace race_app {

/// Words of a command line: positional arguments and "--name value" options
/// (or bare "--flag", or "--name [value]" whose value may be left out: it
/// takes the next word unless that starts with "-"). Unknown options and
/// missing values are errors.
class CommandLine {
public:
    /// Parses args against the options that take a value and the bare flags.
    [[nodiscard]] static std::optional<CommandLine> parse(const std::vector<std::string>& args,
                                                          const std::set<std::string>& valued,
                                                          const std::set<std::string>& flags,
                                                          std::string& error,
                                                          const std::set<std::string>& optional = {});

    [[nodiscard]] const std::vector<std::string>& positional() const noexcept { return positional_; }
    [[nodiscard]] bool has(const std::string& option) const { return options_.contains(option); }
    [[nodiscard]] std::string text(const std::string& option, const std::string& fallback = "") const;
    /// A number option; nothing and an error when the text is not a number in range.
    [[nodiscard]] std::optional<double> number(const std::string& option, double fallback,
                                               double low, double high, std::string& error) const;
    [[nodiscard]] std::optional<long long> integer(const std::string& option, long long fallback,
                                                   long long low, long long high,
                                                   std::string& error) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string> options_;
};

}  // namespace race_app
