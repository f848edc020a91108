#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "race/CoursePlace.h"

namespace engine {
class Object;
}

namespace race {

/// The session's respawn table: obstacle n sends a runner back to element
/// n - 1, a course position 0..1. A level gives each entry as that position
/// or as a place on the course ({"metres": 40}, {"section": "climb",
/// "metres": 5}, {"before": 3, "metres": 8}), which the load works out once
/// every object stands where the level puts it; the file keeps the place.
class RespawnTable : public std::vector<double> {
public:
    using std::vector<double>::vector;

    /// Each entry's place as the level wrote it (none for a plain position).
    std::vector<std::optional<CoursePlace>> places;

    /// Works out the placed entries from the scene: the course among its
    /// roots and, for "before", the obstacle of that number. The message
    /// names the entry ("respawnPos[2]: ...").
    [[nodiscard]] std::optional<std::string> resolve(const std::vector<engine::Object*>& roots);
};

}  // namespace race

template <>
struct engine::FieldCodec<race::RespawnTable> {
    static std::optional<std::string> read(race::RespawnTable& out, const Json& j, LoadContext& ctx);
    static Json write(const race::RespawnTable& table);
};
