#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The engine's log: plain lines, no levels or prefixes (an error line is kept
/// apart only by its flag). Every line goes to each attached sink in order,
/// with its control characters and stray bytes escaped (escapeControls in
/// Utf8.h): a sink may print it to a terminal as it is.
/// Sinks belong to the thread that attached them and hear only the lines
/// written on it: the game logic of a world runs on one thread.
class Log {
public:
    using Sink = std::function<void(std::string_view line, bool isError)>;

    /// Writes one line to every sink.
    static void write(std::string_view line);
    /// Writes one error-level line to every sink.
    static void error(std::string_view line);
    /// A value as the log shows it bare: bools as "True" and "False".
    [[nodiscard]] static std::string_view text(bool value) noexcept { return value ? "True" : "False"; }

    /// Attaches a sink; returns its id for detach().
    static int attach(Sink sink);
    static void detach(int id);

private:
    static void dispatch(std::string_view line, bool isError);
};

/// Collects every line written while it lives; for tests and reports.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<std::string>& lines() const noexcept { return lines_; }
    [[nodiscard]] bool contains(std::string_view line) const;
    [[nodiscard]] std::size_t count(std::string_view line) const;
    void clear() noexcept { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    int id_;
};

}  // namespace engine
