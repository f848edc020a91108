#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace race {

/// The number an obstacle's scene-object name holds: a plain decimal integer
/// ("7"); nothing for any other name.
[[nodiscard]] std::optional<int> obstacleNumber(std::string_view name) noexcept;

/// The course position a runner hit by the named obstacle respawns at:
/// element n - 1 of the respawn table. A name that is no obstacle number of
/// the table is a level-data fault: it is logged as an error and the runner
/// respawns where it was hit (`current`), so the race goes on.
[[nodiscard]] double respawnPositionFor(std::string_view name, const std::vector<double>& table,
                                        double current);

/// The obstacle number as the log shows it after a respawn (the name itself
/// when it holds no number).
[[nodiscard]] std::string obstacleNumberText(std::string_view name);

}  // namespace race
