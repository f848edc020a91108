/*
 * Reads an object's name as a 1-based index into the respawn table. The table lookup and the log
 * text share one parser, so they agree on which names are numbers.
 */
#include "race/ObstacleNumber.h"

#include <charconv>

#include "platform/core/Log.h"

namespace race {

std::optional<int> obstacleNumber(std::string_view name) noexcept {
    // The first character must be a digit because from_chars would take "-3". Text left over, as
    // in "7a", or a value too big for int gives nothing.
    if (name.empty() || name.front() < '0' || name.front() > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

double respawnPositionFor(std::string_view name, const std::vector<double>& table, double current) {
    const auto n = obstacleNumber(name);
    if (!n || *n < 1 || static_cast<std::size_t>(*n) > table.size()) {
        engine::Log::error("obstacle \"" + std::string(name) + "\" has no respawn point (the table has " +
                           std::to_string(table.size()) + ")");
        return current;
    }
    return table[static_cast<std::size_t>(*n - 1)];
}

std::string obstacleNumberText(std::string_view name) {
    const auto n = obstacleNumber(name);
    return n ? std::to_string(*n) : std::string(name);
}

}  // namespace race
