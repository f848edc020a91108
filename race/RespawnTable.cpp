/*
 * Reads, writes and resolves a list of respawn positions held in two parallel lists: the numbers,
 * and beside each the place it was written as, if any. Reading puts 0.0 where a place stands, and
 * gamemanager::prepare later calls resolve to replace it with the worked-out position. Writing
 * prefers the place to the number, so saving after resolve still gives what the level wrote.
 */
#include "race/RespawnTable.h"

#include "platform/core/JsonText.h"
#include "platform/core/Object.h"

namespace race {

std::optional<std::string> RespawnTable::resolve(const std::vector<engine::Object*>& roots) {
    std::optional<CourseLine> line;
    for (std::size_t k = 0; k < size(); ++k) {
        // Plain numbers have no place and keep their value; the size check covers a table whose
        // numbers outnumber its places.
        if (k >= places.size() || !places[k]) continue;
        const std::string entry = "respawnPos[" + std::to_string(k) + "]: ";
        std::string error;
        // Looked up at the first placed entry and then reused, so a table of plain numbers needs
        // no course in the scene.
        if (!line) line = CourseLine::among(roots, error);
        if (!line) return entry + error;
        const CoursePlace& place = *places[k];
        std::optional<double> obstacle;
        if (place.before) {
            const engine::Object* named = obstacleNamed(roots, *place.before);
            if (named == nullptr)
                return entry + "no obstacle " + std::to_string(*place.before) + " (an object named \"" +
                       std::to_string(*place.before) + "\" tagged \"enemy\") to count back from";
            obstacle = line->placeOf(named->position()).metres;
        }
        const auto metres = place.metresOn(*line, error, obstacle);
        if (!metres) return entry + error;
        (*this)[k] = line->position(*metres);
    }
    return std::nullopt;
}

}  // namespace race

std::optional<std::string> engine::FieldCodec<race::RespawnTable>::read(race::RespawnTable& out, const Json& j,
                                                                         LoadContext& ctx) {
    if (!j.is_array()) return detail::expected("a list of course positions 0..1 or places on the course", j);
    // Both lists are cleared and then grow together, which keeps index k meaning the same entry in
    // each.
    out.clear();
    out.places.clear();
    for (std::size_t k = 0; k < j.size(); ++k) {
        if (j[k].is_object()) {
            race::CoursePlace place;
            if (auto error = race::readCoursePlace(j[k], true, place))
                return "respawnPos[" + std::to_string(k) + "]: " + *error;
            // Holds the slot until resolve: [0.25, {"metres": 40}] reads as 0.25 and 0.0, and only
            // the second changes later.
            out.push_back(0.0);
            out.places.emplace_back(place);
            continue;
        }
        double value = 0.0;
        if (auto error = FieldCodec<double>::read(value, j[k], ctx)) return "respawnPos[" + std::to_string(k) + "]: " + *error;
        out.push_back(value);
        out.places.emplace_back();
    }
    return std::nullopt;
}

engine::Json engine::FieldCodec<race::RespawnTable>::write(const race::RespawnTable& table) {
    Json j = Json::array();
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (k < table.places.size() && table.places[k])
            j.push_back(race::writeCoursePlace(*table.places[k]));
        else
            j.push_back(table[k]);
    }
    return j;
}
