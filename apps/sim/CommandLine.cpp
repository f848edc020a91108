/*
 * Sorts a command line's words into positional arguments and options, and reads option values as
 * text or as numbers within a range. parse builds the object or reports the first bad word; the
 * readers then look names up in the stored map, where values are still text. A malformed number is
 * therefore found only when number or integer is called, not by parse.
 */
#include "apps/sim/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace race_app {

std::optional<CommandLine> CommandLine::parse(const std::vector<std::string>& args,
                                              const std::set<std::string>& valued,
                                              const std::set<std::string>& flags,
                                              std::string& error,
                                              const std::set<std::string>& optional) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!word.starts_with("--")) {
            line.positional_.push_back(word);
            continue;
        }
        const std::string name = word.substr(2);
        if (flags.contains(name)) {
            line.options_[name] = "";
        } else if (optional.contains(name)) {
            const bool given = i + 1 < args.size() && !args[i + 1].starts_with("-");
            line.options_[name] = given ? args[++i] : "";
        } else if (valued.contains(name)) {
            if (i + 1 >= args.size()) {
                error = "option " + word + " needs a value";
                return std::nullopt;
            }
            // Takes the next word whatever it looks like, so -5 works as a value here but not for
            // an optional one. A repeated option keeps its last value.
            line.options_[name] = args[++i];
        } else {
            error = "unknown option " + word;
            return std::nullopt;
        }
    }
    return line;
}

std::string CommandLine::text(const std::string& option, const std::string& fallback) const {
    const auto it = options_.find(option);
    // A flag, or an option whose value was left out, is stored as empty text and gives that, not
    // the fallback.
    return it == options_.end() ? fallback : it->second;
}

std::optional<double> CommandLine::number(const std::string& option, double fallback, double low,
                                          double high, std::string& error) const {
    const auto it = options_.find(option);
    if (it == options_.end()) return fallback;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an older error would be mistaken for
    // one here.
    errno = 0;
    const double value = std::strtod(it->second.c_str(), &end);
    // Refuses empty text, leftovers as in "5s", and "inf" or "nan", which strtod accepts.
    if (end == it->second.c_str() || *end != '\0' || errno != 0 || !std::isfinite(value) ||
        value < low || value > high) {
        error = "--" + option + " takes a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", got \"" + it->second + "\"";
        return std::nullopt;
    }
    return value;
}

std::optional<long long> CommandLine::integer(const std::string& option, long long fallback,
                                              long long low, long long high,
                                              std::string& error) const {
    const auto it = options_.find(option);
    if (it == options_.end()) return fallback;
    char* end = nullptr;
    errno = 0;
    // Base 10 reads "010" as 10, and "1e3" is refused since reading stops at the e.
    const long long value = std::strtoll(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0' || errno != 0 || value < low || value > high) {
        error = "--" + option + " takes a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", got \"" + it->second + "\"";
        return std::nullopt;
    }
    return value;
}

}  // namespace race_app
