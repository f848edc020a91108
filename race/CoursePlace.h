#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "race/CourseLine.h"
#include "race/OnCourse.h"

namespace engine {
class Object;
}

namespace race {

/// A distance along the course as a level writes it: metres from the start,
/// metres into a section ({"section": "climb", "metres": 5}), or, for a
/// respawn point, metres back from an obstacle ({"before": 3, "metres": 8}).
struct CoursePlace {
    SectionName section;
    double metres = 0.0;
    std::optional<int> before;  ///< the obstacle number the metres count back from

    /// The metres from the course's start, or nothing with the reason (a
    /// section the course has not, metres beyond it). `obstacle` is where
    /// obstacle `before` stands, in metres from the start.
    [[nodiscard]] std::optional<double> metresOn(const CourseLine& line, std::string& error,
                                                 std::optional<double> obstacle = std::nullopt) const;
};

/// Reads a place {"metres": M} with "section" or "before" (when allowed).
[[nodiscard]] std::optional<std::string> readCoursePlace(const engine::Json& j, bool allowBefore, CoursePlace& out);
[[nodiscard]] engine::Json writeCoursePlace(const CoursePlace& place);

/// Metres as messages and the converter write them: to the centimetre at
/// most, without trailing zeros (40, 12.5).
[[nodiscard]] std::string metresText(double metres);

/// The obstacle a number names: the first object of the scene, in file
/// order and parents first, whose name is that number and that is tagged
/// "enemy" (what knocks a runner back); nullptr for none.
[[nodiscard]] const engine::Object* obstacleNamed(const std::vector<engine::Object*>& roots, int number);

}  // namespace race
